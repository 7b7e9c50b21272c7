/*
 * Walks the enabled texts below a root and compares the laid-out lines of each with its rectangle,
 * then asks the text measurer for characters its style cannot draw. It reads the layout as it
 * stands and changes nothing. One text can yield several entries: one for overflow and one for
 * each missing character reported.
 */
#include "platform/ui/gallery/text_fit.h"

#include <algorithm>
#include <cstdio>

#include "platform/text/text_measurer.h"
#include "platform/ui/layout/rect_transform.h"
#include "platform/ui/widgets/text.h"

namespace kx::ui {
namespace {

// Rounding of glyph advances and line heights is below a pixel.
constexpr float kSlack = 1.0f;

std::string Size(float width, float height) {
  char text[64];
  std::snprintf(text, sizeof text, "%.0f x %.0f", width, height);
  return text;
}

}  // namespace

std::vector<TextProblem> FindTextProblems(Element* root) {
  std::vector<TextProblem> problems;
  if (!root) return problems;
  for (Text* text : root->GetComponentsInChildren<Text>()) {
    if (!text->isActiveAndEnabled()) continue;
    const std::string& shown = text->shownText().text;
    if (shown.empty()) continue;
    RectTransform* rect = RectOf(text->element());
    if (!rect) continue;
    const Rect box = rect->rect();
    const std::vector<TextLine>& lines = text->lines();
    float width = 0;
    // The widest line decides. Height is line count times line height, so three lines of 40 need
    // 120.
    for (const TextLine& line : lines) width = std::max(width, line.width);
    const float height = static_cast<float>(lines.size()) * text->lineHeight();
    // With a box 200 wide, lines of 200.8 pass and lines of 201.5 are reported.
    if (width > box.width + kSlack || height > box.height + kSlack) {
      problems.push_back({text->element()->Path(), shown,
                          "overflows its box (" + Size(width, height) + " in " + Size(box.width, box.height) + ")"});
    }
    for (char32_t missing : text::TextMeasurer::Default().MissingCharacters(shown, text->style())) {
      char code[16];
      // Pads to at least four hex digits: 0xE9 gives U+00E9, while 0x1F600 keeps its five.
      std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(missing));
      problems.push_back({text->element()->Path(), shown, std::string("has no glyph for ") + code});
    }
  }
  return problems;
}

}  // namespace kx::ui
