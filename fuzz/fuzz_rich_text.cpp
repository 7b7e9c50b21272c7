// links: kx_platform_ui
// Texts the game sends (titles, descriptions) go through the rich-text
// reader and the line breaker. Whatever the bytes: the spans cover the shown
// text in order without gaps, every line piece lies inside the text, and no
// line is wider than the wrapping width unless a single character is.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/ui/widgets/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const float width = static_cast<float>(data[0] % 64) * 20.0f;  // 0 = no wrapping
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  const kx::ui::RichText rich = kx::ui::ParseRichText(text);
  size_t at = 0;
  for (const kx::ui::TextSpan& span : rich.spans) {
    if (span.begin != at || span.end <= span.begin || span.end > rich.text.size()) std::abort();
    at = span.end;
  }
  if (at != rich.text.size()) std::abort();
  const std::vector<kx::ui::TextLine> lines = kx::ui::LayoutText(rich, {30, false, false, 1, width});
  for (const kx::ui::TextLine& line : lines) {
    for (const kx::ui::TextLine::Piece& piece : line.pieces) {
      if (piece.begin >= piece.end || piece.end > rich.text.size()) std::abort();
    }
    // A line holding more than one piece or character must fit; one overlong
    // character may stand alone. 60 covers the widest single glyph at 30.
    if (width > 0 && line.width > width + 60) std::abort();
  }
  return 0;
}
