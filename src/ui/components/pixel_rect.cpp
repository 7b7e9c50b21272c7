/*
 * Rounds two opposite corners separately in screen space and maps them back, so the size can
 * change too: edges at 10.4 and 20.6 pixels land on 10 and 21.
 */
#include "ui/components/pixel_rect.h"

#include <cmath>

#include "platform/ui/layout/rect_transform.h"

namespace kx {

ui::Rect PixelAdjustedRect(const ui::RectTransform* rect) {
  if (!rect) return {};
  ui::Rect local = rect->rect();
  ui::Vector2 scale = rect->worldScale();
  // A zero scale cannot be mapped back from the screen.
  if (scale.x <= 0 || scale.y <= 0) return local;
  auto snap = [&](ui::Vector2 p) {
    ui::Vector2 screen = rect->LocalToScreen(p);
    return rect->ScreenToLocal({std::round(screen.x), std::round(screen.y)});
  };
  ui::Vector2 min = snap({local.x, local.y});
  ui::Vector2 max = snap({local.x + local.width, local.y + local.height});
  return {min.x, min.y, max.x - min.x, max.y - min.y};
}

}  // namespace kx
