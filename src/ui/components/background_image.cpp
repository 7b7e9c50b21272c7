/*
 * Scales the element once, at start, from the longer screen side and the canvas's scale factor.
 */
#include "ui/components/background_image.h"

#include <algorithm>

#include "platform/engine/element.h"
#include "platform/ui/layout/canvas.h"
#include "platform/ui/layout/rect_transform.h"
#include "platform/ui/render/screen.h"

namespace kx {

float BackgroundImage::ScaleFor(int screenWidth, int screenHeight, float scaleFactor) {
  if (scaleFactor <= 0) scaleFactor = 1;
  // A 2048 by 1536 screen with factor 2 gives 2048 / 1024 / 2 = 1. A factor of zero or less counts
  // as 1, which avoids dividing by zero.
  return static_cast<float>(std::max(screenWidth, screenHeight)) / 1024.0f / scaleFactor;
}

void BackgroundImage::Start() {
  ui::RectTransform* rect = ui::RectOf(element());
  ui::Canvas* canvas = rect->canvas();
  float factor = canvas ? canvas->scaleFactor() : 1;
  float scale = ScaleFor(ui::Screen::width(), ui::Screen::height(), factor);
  rect->SetLocalScale({scale, scale});
}

}  // namespace kx
