// Texts that do not fit: the check behind the gallery of every screen in
// every language. A text is at fault when, laid out in its rectangle, its
// lines are wider or taller than the rectangle (whatever its overflow
// modes: spilling out of a button is as wrong as being cut), or when a
// character has no glyph in any font of its style and would be drawn as the
// missing-glyph box.
//
// Frame thread only; the layout must be current (Canvas::ForceUpdateCanvases).
#pragma once

#include <string>
#include <vector>

#include "platform/engine/element.h"

namespace kx::ui {

struct TextProblem {
  // The text's element, "root/child/text".
  std::string element;
  // The text as shown.
  std::string text;
  // "overflows its box (W x H in W x H)" or "has no glyph for U+XXXX".
  std::string problem;
};

// Every fault of the active texts at or below `root`.
std::vector<TextProblem> FindTextProblems(Element* root);

}  // namespace kx::ui
