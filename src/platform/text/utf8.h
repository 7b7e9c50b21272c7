// UTF-8 to code points for measurement and font selection. Bytes that do not
// form a valid sequence become U+FFFD one byte at a time, so a broken text
// from outside still measures instead of stopping half-way.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kx::text {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

struct CodePoint {
  char32_t value;
  size_t offset;  // byte offset of its first byte in the text
  size_t length;  // bytes it takes
};

// Decodes the sequence starting at `pos` (which must be < text.size()).
CodePoint DecodeOne(std::string_view text, size_t pos);
std::vector<CodePoint> DecodeUtf8(std::string_view text);
void AppendUtf8(std::string& out, char32_t cp);
// The byte offset where each whole character starts, plus text.size() at the
// end: the places a text can be cut without splitting a character.
std::vector<size_t> CharacterBoundaries(std::string_view text);

}  // namespace kx::text
