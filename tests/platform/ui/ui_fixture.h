// A fresh engine with one canvas on a 1080 x 2340 screen (scale factor 1),
// and helpers to build small trees.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "platform/engine/engine.h"
#include "platform/engine/headless_driver.h"
#include "platform/ui/ui.h"
#include "platform/ui/sleeping_loop.h"

namespace kx::ui {
inline void PrintTo(const Vector2& v, std::ostream* os) { *os << "(" << v.x << ", " << v.y << ")"; }
inline void PrintTo(const Color& c, std::ostream* os) { *os << c.ToHex(); }
inline void PrintTo(const Rect& r, std::ostream* os) {
  *os << "(" << r.x << ", " << r.y << ", " << r.width << " x " << r.height << ")";
}
}  // namespace kx::ui

namespace kx::ui::testing {

inline constexpr int kScreenWidth = 1080;
inline constexpr int kScreenHeight = 2340;

class UiTest : public ::testing::Test {
 protected:
  UiTest() {
    ScreenMetrics metrics;
    metrics.width = kScreenWidth;
    metrics.height = kScreenHeight;
    Screen::SetMetrics(metrics);
    canvas = CreateCanvas("Canvas");
  }
  ~UiTest() override { Selectable::ClearSelection(); }

  // A child with anchors, pivot, position and size.
  RectTransform* Box(Element* parent, std::string name, Vector2 anchorMin, Vector2 anchorMax, Vector2 pivot,
                     Vector2 position, Vector2 size) {
    RectTransform* rect = RectOf(CreateUiElement(parent, std::move(name)));
    rect->SetAnchors(anchorMin, anchorMax);
    rect->SetPivot(pivot);
    rect->SetAnchoredPosition(position);
    rect->SetSizeDelta(size);
    return rect;
  }
  // A centred box of a size at a position.
  RectTransform* Box(Element* parent, std::string name, Vector2 position, Vector2 size) {
    return Box(parent, std::move(name), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, position, size);
  }
  Element* root() { return canvas->element(); }

  Engine engine;
  HeadlessDriver driver{engine};
  Canvas* canvas = nullptr;
};

inline void ExpectRect(const Rect& actual, const Rect& expected, float tolerance = 0.01f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance) << "x";
  EXPECT_NEAR(actual.y, expected.y, tolerance) << "y";
  EXPECT_NEAR(actual.width, expected.width, tolerance) << "width";
  EXPECT_NEAR(actual.height, expected.height, tolerance) << "height";
}

// A pointer event at a screen point.
inline PointerEventData PointerAt(Vector2 position, int pointerId = 0) {
  PointerEventData e;
  e.pointerId = pointerId;
  e.position = position;
  e.pressPosition = position;
  return e;
}

}  // namespace kx::ui::testing
