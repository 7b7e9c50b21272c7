/*
 * Converts between UTF-8 bytes and code points. One strict decoder handles a single sequence, and
 * both the full decode and the list of cut positions step through the text by the length it
 * returns, so they agree on where characters begin. That length is at least 1 even for bad bytes,
 * which keeps these loops moving to the end of the text.
 */
#include "platform/text/utf8.h"

namespace kx::text {

CodePoint DecodeOne(std::string_view text, size_t pos) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(pos);
  if (lead < 0x80) return {lead, pos, 1};

  size_t length;
  char32_t value;
  // Smallest value that needs this many bytes; it exposes overlong forms such as C0 80, which
  // decodes to 0 against a minimum of 0x80.
  char32_t minimum;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, value = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, value = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, value = lead & 0x07, minimum = 0x10000;
  } else {
    return {kReplacementCharacter, pos, 1};
  }
  // A sequence cut off by the end of the text consumes one byte, so the bytes after it are decoded
  // on their own.
  if (pos + length > text.size()) return {kReplacementCharacter, pos, 1};
  for (size_t i = 1; i < length; ++i) {
    const unsigned char c = byte(pos + i);
    if ((c & 0xC0) != 0x80) return {kReplacementCharacter, pos, 1};
    // E2 82 AC gives 2, then 0x82, then 0x20AC.
    value = (value << 6) | (c & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF are not characters.
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
    return {kReplacementCharacter, pos, 1};
  return {value, pos, length};
}

std::vector<CodePoint> DecodeUtf8(std::string_view text) {
  std::vector<CodePoint> out;
  out.reserve(text.size());
  for (size_t pos = 0; pos < text.size();) {
    CodePoint cp = DecodeOne(text, pos);
    out.push_back(cp);
    pos += cp.length;
  }
  return out;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::vector<size_t> CharacterBoundaries(std::string_view text) {
  std::vector<size_t> out;
  out.reserve(text.size() + 1);
  for (size_t pos = 0; pos < text.size();) {
    out.push_back(pos);
    pos += DecodeOne(text, pos).length;
  }
  out.push_back(text.size());
  return out;
}

}  // namespace kx::text
