/*
 * Converts colours to and from hexadecimal text; parsing rejects a wrong length or a non-hex
 * character instead of guessing.
 */
#include "platform/ui/layout/geometry.h"

#include <cstdio>

namespace kx::ui {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<Color> Color::FromHex(std::string_view text) {
  if (!text.empty() && text.front() == '#') text.remove_prefix(1);
  if (text.size() != 3 && text.size() != 6 && text.size() != 8) return std::nullopt;
  int digits[8] = {};
  for (size_t i = 0; i < text.size(); ++i) {
    digits[i] = HexDigit(text[i]);
    if (digits[i] < 0) return std::nullopt;
  }
  // Times 17 doubles the digit: 'a' is 10 and gives 170, which is 0xaa.
  if (text.size() == 3) return Bytes(digits[0] * 17, digits[1] * 17, digits[2] * 17);
  auto byte = [&](int i) { return digits[2 * i] * 16 + digits[2 * i + 1]; };
  return Bytes(byte(0), byte(1), byte(2), text.size() == 8 ? byte(3) : 255);
}

std::string Color::ToHex() const {
  // Room for '#', eight digits and the terminating zero.
  char buffer[10];
  std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x%02x", r8(), g8(), b8(), a8());
  return buffer;
}

}  // namespace kx::ui
