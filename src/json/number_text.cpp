#include "json/number_text.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace LightJSON {
namespace {

#ifdef __SIZEOF_INT128__
constexpr uint64_t kTen14 = 100000000000000ull;
constexpr uint64_t kTen15 = 1000000000000000ull;

using Wide = unsigned __int128;

// 10^0 to 10^22, all exact in 128 bits.
constexpr std::array<Wide, 23> kWidePowersOf10 = [] {
  std::array<Wide, 23> table{};
  table[0] = 1;
  for (size_t i = 1; i < table.size(); ++i) table[i] = table[i - 1] * 10;
  return table;
}();

// Lays out the significant digits of a number whose first digit has decimal
// exponent `exponent`, in the general format.
size_t LayOut(bool negative, const char* digits, size_t count, int exponent, char* text) {
  char* out = text;
  if (negative) *out++ = '-';
  if (exponent >= 0 && exponent <= 14) {
    size_t whole = static_cast<size_t>(exponent) + 1;
    if (count <= whole) {
      std::memcpy(out, digits, count);
      std::memset(out + count, '0', whole - count);
      out += whole;
    } else {
      std::memcpy(out, digits, whole);
      out[whole] = '.';
      std::memcpy(out + whole + 1, digits + whole, count - whole);
      out += count + 1;
    }
  } else if (exponent < 0 && exponent >= -4) {
    size_t zeros = static_cast<size_t>(-exponent - 1);
    std::memcpy(out, "0.0000", 2 + zeros);
    std::memcpy(out + 2 + zeros, digits, count);
    out += 2 + zeros + count;
  } else {
    *out++ = digits[0];
    if (count > 1) {
      *out++ = '.';
      std::memcpy(out, digits + 1, count - 1);
      out += count - 1;
    }
    *out++ = 'E';
    *out++ = exponent < 0 ? '-' : '+';
    int magnitude = exponent < 0 ? -exponent : exponent;
    if (magnitude < 10) *out++ = '0';
    out = std::to_chars(out, text + kNumberTextCapacity, magnitude).ptr;
  }
  return static_cast<size_t>(out - text);
}

// Rounds to 15 significant digits with exact integer arithmetic, a few
// times faster than the library's general formatting. Covers magnitudes
// from 1e-7 to 1e15, nearly every number a message holds; gives 0 for the
// rest.
size_t FormatFifteenDigitsFast(double value, char* text) {
  bool negative = std::signbit(value);
  double magnitude = std::fabs(value);
  if (!(magnitude >= 1e-7 && magnitude < 1e15)) return 0;
  uint64_t bits;
  std::memcpy(&bits, &magnitude, sizeof bits);
  // magnitude = mantissa * 2^-shift; normal numbers only in this range.
  uint64_t mantissa = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
  int shift = 1075 - static_cast<int>(bits >> 52);  // 3 to 76 here

  // The decimal exponent, from the binary one and corrected below.
  int exponent = ((52 - shift) * 78913) >> 18;
  Wide scaled;
  uint64_t digits;
  for (;;) {
    if (exponent < -7 || exponent > 14) return 0;
    scaled = static_cast<Wide>(mantissa) * kWidePowersOf10[static_cast<size_t>(14 - exponent)];
    digits = static_cast<uint64_t>(scaled >> shift);
    if (digits < kTen14)
      --exponent;
    else if (digits >= kTen15)
      ++exponent;
    else
      break;
  }
  // Round half to even on the exact remainder.
  Wide remainder = scaled & ((Wide{1} << shift) - 1);
  Wide half = Wide{1} << (shift - 1);
  if (remainder > half || (remainder == half && (digits & 1))) ++digits;
  if (digits == kTen15) {
    digits = kTen14;
    ++exponent;
  }
  if (exponent < -7 || exponent > 14) return 0;

  size_t count = 15;
  while (digits % 10 == 0) {
    digits /= 10;
    --count;
  }
  char buffer[16];
  std::to_chars(buffer, buffer + sizeof buffer, digits);
  return LayOut(negative, buffer, count, exponent, text);
}
#else
size_t FormatFifteenDigitsFast(double, char*) { return 0; }
#endif

}  // namespace

size_t FormatNumber(double value, char* text) {
  if (!std::isfinite(value)) return 0;
  char* end = text + kNumberTextCapacity;
  // Whole numbers below 1e15 are the common case (ids, counts, times) and
  // come out the same through the integer path.
  if (std::fabs(value) < 1e15 && value == std::trunc(value)) {
    if (value == 0) {
      if (std::signbit(value)) {
        std::memcpy(text, "-0", 2);
        return 2;
      }
      text[0] = '0';
      return 1;
    }
    return static_cast<size_t>(std::to_chars(text, end, static_cast<int64_t>(value)).ptr - text);
  }
  if (size_t length = FormatFifteenDigitsFast(value, text)) return length;

  char* stop = std::to_chars(text, end, value, std::chars_format::general, 15).ptr;
  size_t length = static_cast<size_t>(stop - text);
  // Rounding to 15 digits takes the largest doubles past the double range,
  // to text the parser would reject; write the largest 15-digit value that
  // is still in range instead.
  if (std::fabs(value) > 1e308) {
    constexpr std::string_view kRoundedMax = "1.79769313486232e+308";
    constexpr std::string_view kInRangeMax = "1.79769313486231e+308";
    size_t sign = value < 0 ? 1 : 0;
    if (std::string_view(text + sign, length - sign) == kRoundedMax)
      std::memcpy(text + sign, kInRangeMax.data(), kInRangeMax.size());
  }
  for (char* c = text; c < stop; ++c)
    if (*c == 'e') *c = 'E';
  return length;
}

}  // namespace LightJSON
