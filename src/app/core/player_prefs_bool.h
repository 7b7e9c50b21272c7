// Booleans over the stored preferences, kept as the integers 1 and 0.
#pragma once

#include <string_view>

namespace kx {

class PlayerPrefsBool {
 public:
  static void SetBool(std::string_view name, bool value);
  // True when the stored value is 1; false when absent.
  static bool GetBool(std::string_view name);
  // True when the stored value is 1, `defaultValue` when the key is absent.
  static bool GetBool(std::string_view name, bool defaultValue);
};

}  // namespace kx
