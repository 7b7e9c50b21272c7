/*
 * Checks how a vertical list answers drags, coasting, springing back, clamping, a scroll bar and
 * the wheel. Content 1200 high in a view of 400 leaves 800 units to travel, so the anchored y runs
 * from 0 at the top to 800 at the bottom while the normalized position runs from 1 down to 0. The
 * tests call the pointer handlers on the ScrollRect directly and step the driver by hand, so
 * coasting and springing show only after frames have run.
 */
#include <gtest/gtest.h>

#include "platform/ui/ui_fixture.h"

namespace kx::ui::testing {
namespace {

// A 400 x 400 viewport at the screen centre with a 400 x 1200 list pinned
// to its top.
class ScrollTest : public UiTest {
 protected:
  ScrollTest() {
    RectTransform* view = Box(root(), "Scroll", {0, 0}, {400, 400});
    view->element()->AddComponent<Image>();
    view->element()->AddComponent<RectMask>();
    scroll = view->element()->AddComponent<ScrollRect>();
    content = Box(view->element(), "Content", {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 1200});
    scroll->content = WeakRef<RectTransform>(content);
    scroll->horizontal = false;
    driver.Step();
  }

  // A drag from `from` by `by` screen pixels in `frames` steps, one per frame.
  void Drag(Vector2 from, Vector2 by, int frames, bool release = true) {
    PointerEventData e = PointerAt(from);
    scroll->OnInitializePotentialDrag(e);
    scroll->OnBeginDrag(e);
    // Moves are fractions of the whole drag: 300 pixels in 10 frames is 30 a frame, and the last
    // one lands exactly on from + by.
    for (int i = 1; i <= frames; ++i) {
      e.position = from + by * (static_cast<float>(i) / static_cast<float>(frames));
      scroll->OnDrag(e);
      driver.Step();
    }
    // Without the release the content stays held, and the caller has to send OnEndDrag itself.
    if (release) scroll->OnEndDrag(e);
  }

  const Vector2 centre{540, 1170};
  ScrollRect* scroll;
  RectTransform* content;
};

TEST_F(ScrollTest, DragMovesTheContentAndInertiaCarriesOn) {
  EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1, 1e-4f) << "a list starts at its top";
  // Axis 1 is vertical and axis 0 horizontal, which the fixture switched off.
  EXPECT_TRUE(scroll->CanScroll(1));
  EXPECT_FALSE(scroll->CanScroll(0));
  std::vector<Vector2> changes;
  scroll->OnValueChanged.Subscribe(scroll, [&](Vector2 v) { changes.push_back(v); });

  Drag(centre, {0, 300}, 10, false);
  EXPECT_NEAR(content->anchoredPosition().y, 300, 0.01f);
  EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1 - 300.0f / 800, 1e-3f);
  EXPECT_FALSE(changes.empty());
  // The finger lifts where the drag ended, so the speed left over comes from the drag and not from
  // a last jump.
  PointerEventData end = PointerAt(centre + Vector2(0, 300));
  scroll->OnEndDrag(end);
  EXPECT_GT(scroll->velocity().y, 0);
  driver.StepSeconds(0.2);
  const float coasted = content->anchoredPosition().y;
  EXPECT_GT(coasted, 300);
  driver.StepSeconds(3);
  EXPECT_EQ(scroll->velocity().y, 0) << "it comes to rest";
  EXPECT_LE(content->anchoredPosition().y, 800 + 0.5f);
}

TEST_F(ScrollTest, ElasticPullSpringsBackClampedDoesNotMove) {
  // With inertia off, the spring alone moves the content after the release.
  scroll->inertia = false;
  Drag(centre, {0, -200}, 5, false);
  const float pulled = content->anchoredPosition().y;
  EXPECT_LT(pulled, 0) << "pulled past the top";
  EXPECT_GT(pulled, -200) << "against a rubber band";
  PointerEventData end = PointerAt(centre);
  scroll->OnEndDrag(end);
  driver.StepSeconds(1);
  EXPECT_NEAR(content->anchoredPosition().y, 0, 0.5f);

  scroll->movementType = MovementType::Clamped;
  Drag(centre, {0, -200}, 5);
  EXPECT_NEAR(content->anchoredPosition().y, 0, 0.01f);
  // Each of the five moves is 400 pixels, far more than the 800 units of travel in total, so the
  // list must stop at its bottom end.
  Drag(centre, {0, 2000}, 5);
  EXPECT_NEAR(content->anchoredPosition().y, 800, 0.01f);
}

TEST_F(ScrollTest, NormalizedPositionScrollbarAndWheel) {
  Element* barElement = Box(root(), "Bar", {300, 0}, {20, 400})->element();
  auto* bar = barElement->AddComponent<Scrollbar>();
  RectTransform* handle = Box(barElement, "Handle", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  bar->handleRect = WeakRef<RectTransform>(handle);
  scroll->verticalScrollbar = WeakRef<Scrollbar>(bar);
  scroll->SetVerticalNormalizedPosition(0);
  EXPECT_NEAR(content->anchoredPosition().y, 800, 0.01f);
  // The bar takes its value and size from the list in the frame step, so one has to run before
  // they are read.
  driver.Step();
  EXPECT_NEAR(bar->value(), 0, 1e-3f);
  EXPECT_NEAR(bar->size(), 400.0f / 1200, 1e-3f);
  EXPECT_NEAR(handle->rect().height, 400.0f / 3, 0.05f);
  // Moving the bar scrolls the list.
  bar->SetValue(1);
  EXPECT_NEAR(content->anchoredPosition().y, 0, 0.01f);

  // Halfway is (1 - 0.5) * 800 = 400.
  scroll->SetVerticalNormalizedPosition(0.5f);
  EXPECT_NEAR(content->anchoredPosition().y, 400, 0.01f);
  PointerEventData wheel = PointerAt(centre);
  wheel.scrollDelta = {0, 1};  // away from the user: towards the top
  scroll->OnScroll(wheel);
  EXPECT_NEAR(content->anchoredPosition().y, 400 - scroll->scrollSensitivity, 0.01f);
}

TEST_F(ScrollTest, ContentSmallerThanTheViewStaysPut) {
  // 300 units in a view of 400 leave nothing to scroll.
  content->SetSizeDelta({0, 300});
  driver.Step();
  EXPECT_FALSE(scroll->CanScroll(1));
  Drag(centre, {0, 150}, 5);
  driver.StepSeconds(1);
  EXPECT_NEAR(content->anchoredPosition().y, 0, 0.5f) << "springs back to the top";
}

}  // namespace
}  // namespace kx::ui::testing
