// The graphic's local rectangle with its corners moved onto whole screen
// pixels, so that built shapes have crisp edges.
#pragma once

#include "platform/ui/layout/geometry.h"

namespace kx::ui {
class RectTransform;
}

namespace kx {

ui::Rect PixelAdjustedRect(const ui::RectTransform* rect);

}  // namespace kx
