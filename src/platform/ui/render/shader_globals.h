// Named four-number inputs shared by every drawn effect (the pulse and phase
// values that animated layouts read), set once per frame by whoever drives
// them. Unset names read as zeros. Frame thread only.
#pragma once

#include <array>
#include <string_view>

namespace kx::ui {

using Vector4 = std::array<float, 4>;

class ShaderGlobals {
 public:
  static void SetVector(std::string_view name, const Vector4& value);
  static Vector4 GetVector(std::string_view name);
  static void Clear();
};

}  // namespace kx::ui
