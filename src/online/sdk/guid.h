// GUIDs as the online SDK hands them over: 16 bytes, read and written as
// the usual 36-character text ("5f0c2b7e-8a41-4c3d-9e26-1b7d4a90c3f2").
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kx::crvservices {

struct Guid {
  std::array<uint8_t, 16> bytes{};

  // Exactly 8-4-4-4-12 hexadecimal digits, either case; no braces.
  static std::optional<Guid> Parse(std::string_view text);
  // A random (version 4) GUID from the system's secure generator.
  static Guid NewRandom();

  // Lower-case text.
  std::string ToString() const;
  bool IsNil() const;

  bool operator==(const Guid&) const = default;
};

// Parse(text) would give a value that is not the nil GUID.
bool IsGuidText(std::string_view text);

// `count` random bytes from the system's secure generator, as lower-case
// hexadecimal text (2 * count characters).
std::string RandomHex(size_t count);

}  // namespace kx::crvservices
