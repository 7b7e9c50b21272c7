// Width of a text as the interface will draw it, from the font files
// themselves (FreeType). Each character is set in the first font of the
// style's fallback chain that has a glyph for it; kerning applies between
// neighbours set in the same font. Glyph advances are cached per font, size
// and character, so measuring the same characters again costs a hash lookup.
//
// When no font of the chain can be found the measurement does not fail: it
// logs the missing file once and estimates from the font size.
//
// Safe from any thread (one lock per measurer).
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/font_settings.h"
#include "platform/text/text_style.h"

namespace kx::text {

// One file of a style's chain, as the renderer should open it.
struct FontFile {
  std::string path;
  int faceIndex = 0;
  bool syntheticBold = false;    // the style is bold but this file is not
  bool syntheticItalic = false;  // the style is italic but this file is not
};

// The files of a style in fallback order (only the ones found on disk).
struct FontChain {
  std::vector<FontFile> files;
};

// A stretch of the text set in one file of the chain: bytes [begin, end).
// `font` indexes FontChain::files; -1 when the chain is empty.
struct FontRun {
  size_t begin = 0;
  size_t end = 0;
  int font = -1;
};

class TextMeasurer {
 public:
  explicit TextMeasurer(FontSettings settings = FontSettings::Defaults());
  ~TextMeasurer();
  TextMeasurer(const TextMeasurer&) = delete;
  TextMeasurer& operator=(const TextMeasurer&) = delete;

  // Pixels; the widest line when the text holds line breaks.
  float MeasureTextWidth(std::string_view text, const TextStyle& style);

  // The width of every prefix that ends on a whole character, in one pass:
  // element i is the width of the first i characters (element 0 is 0, the
  // last is the whole text), each equal to MeasureTextWidth of that prefix.
  std::vector<float> MeasurePrefixWidths(std::string_view text, const TextStyle& style);

  FontChain ChainFor(const TextStyle& style);
  // Consecutive characters that use the same file form one run. A character
  // that no font has goes to the chain's first file (which draws its
  // missing-glyph box).
  std::vector<FontRun> RunsFor(std::string_view text, const TextStyle& style);

  // The characters of `text` (each once, in order) that no font of the
  // chain has, so that they would be drawn as the missing-glyph box. Spaces,
  // line breaks and zero-width characters never count.
  std::vector<char32_t> MissingCharacters(std::string_view text, const TextStyle& style);

  // Drops the loaded fonts and caches and uses these settings from now on.
  void Configure(FontSettings settings);

  // The process-wide measurer used by the free functions below.
  static TextMeasurer& Default();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

float MeasureTextWidth(std::string_view text, const TextStyle& style);

}  // namespace kx::text
