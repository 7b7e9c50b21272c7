// The one number format of the document: general notation with up to 15
// significant digits, shared by the writer and AsString().
#pragma once

#include <cstddef>

namespace LightJSON {

// Enough for "-1.23456789012345E-308".
constexpr size_t kNumberTextCapacity = 32;

// Writes `value` with "." as decimal point: trailing zeros dropped, plain
// notation for decimal exponents -4 to 14, otherwise "E", a sign and at
// least two exponent digits. Gives the length, or 0 for NaN and infinities.
size_t FormatNumber(double value, char* text);

}  // namespace LightJSON
