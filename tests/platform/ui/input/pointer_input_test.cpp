/*
 * Plays scripted finger gestures in a headless scene and checks which elements' handlers get which
 * events, and in what order. Where events are recorded, the recorders append to a log local to the
 * test and the whole log is compared, so an extra event fails as surely as a lost one. An event
 * climbs from the element hit to the nearest handler that may take it. The last test covers the
 * back key instead.
 */
#include <gtest/gtest.h>

#include "platform/ui/input/back_key.h"
#include "platform/ui/input/scripted_pointer.h"
#include "platform/ui/input/ui_input_fixture.h"
#include "platform/ui/render/screen.h"
#include "platform/ui/widgets/selectable.h"

namespace kx::ui::test {
namespace {

using Log = std::vector<std::string>;

class PointerInputTest : public UiInputFixture {};

TEST_F(PointerInputTest, TapGoesToTheNearestHandlerAboveTheTarget) {
  Log log;
  Element* outer = Box(nullptr, "Outer", 0, 0, 1080, 2340);
  Element* panel = Box(outer, "Panel", 100, 100, 800, 800);
  // Box positions count from the parent's lower-left corner, so the icon covers 200 to 400 on both
  // screen axes and the tap at (250, 250) lands on it.
  Element* icon = Box(panel, "Icon", 100, 100, 200, 200);  // no handler of its own
  Record<ClickRecorder>(outer, log);
  Record<ClickRecorder>(panel, log);
  (void)icon;

  input.finger.Tap(250, 250);  // on the icon
  EXPECT_EQ(log, (Log{"Panel:down", "Panel:up", "Panel:click1"}));

  log.clear();
  input.finger.Tap(1000, 2000);  // outside the panel
  EXPECT_EQ(log, (Log{"Outer:down", "Outer:up", "Outer:click1"}));
}

TEST_F(PointerInputTest, ReleaseAwayFromThePressedElementIsNoClick) {
  Log log;
  Record<ClickRecorder>(Box(nullptr, "A", 0, 0, 500, 500), log);
  Record<ClickRecorder>(Box(nullptr, "B", 600, 0, 400, 500), log);
  // The lift at x = 700 falls inside B, which covers 600 to 1000. A still gets its up because it
  // took the press; B was never pressed and gets nothing.
  input.finger.Drag({100, 100}, {700, 100}, 0.2);
  EXPECT_EQ(log, (Log{"A:down", "A:up"}));
}

TEST_F(PointerInputTest, SecondTapSoonOnTheSameElementCountsTwo) {
  Log log;
  Record<ClickRecorder>(Box(nullptr, "A", 0, 0, 500, 500), log);
  input.finger.Tap(100, 100);
  input.finger.Tap(110, 100);
  // Half a second of waiting ends the run of taps, so the next one counts as 1 and not as 3.
  input.finger.Hold(0.5);
  input.finger.Tap(100, 100);
  EXPECT_EQ(log, (Log{"A:down", "A:up", "A:click1", "A:down", "A:up", "A:click2", "A:down", "A:up", "A:click1"}));
}

TEST_F(PointerInputTest, DragThresholdComesFromTheDensity) {
  PointerInput* pi = input.pointerInput();
  ASSERT_NE(pi, nullptr);
  // 0.127 cm is 0.05 inch: 0.05 x 440 gives 22 pixels, and 0.05 x 160 the 8 below.
  EXPECT_EQ(pi->dragThresholdPixels(), 22);  // 0.127 cm at 440 dpi
  pi->settings.dpi = 160;
  EXPECT_EQ(pi->dragThresholdPixels(), 8);
  pi->settings.dragThreshold = 5;
  EXPECT_EQ(pi->dragThresholdPixels(), 5);
}

// A button inside a scroll area: a small wobble still clicks the button, a
// move past the threshold hands the touch to the area and cancels the click.
TEST_F(PointerInputTest, DragThresholdDecidesBetweenClickAndDrag) {
  struct Case {
    float move;
    Log expected;
    int drags;
  };
  const int threshold = input.pointerInput()->dragThresholdPixels();
  // With a threshold of 22 the moves are 21, 23 and 300 pixels. After 23 the finger is at y = 723,
  // still over the item (500 to 900), so the click is lost to the drag and not to leaving the
  // item. The item gets its up before the list's drag begins.
  const Case cases[] = {
      {static_cast<float>(threshold) - 1, {"Item:down", "List:init", "Item:up", "Item:click1"}, 0},
      {static_cast<float>(threshold) + 1, {"Item:down", "List:init", "Item:up", "List:begin", "List:end"}, 1},
      {300, {"Item:down", "List:init", "Item:up", "List:begin", "List:end"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("move " + std::to_string(c.move));
    Log log;
    Element* list = Box(nullptr, "List", 0, 0, 1080, 1500);
    Element* item = Box(list, "Item", 0, 500, 1080, 400);
    auto* drag = Record<DragRecorder>(list, log);
    Record<ClickRecorder>(item, log);
    // One step of exactly `move` pixels, then the lift.
    input.finger.Press({540, 700});
    input.finger.MoveTo({540, 700 + c.move});
    input.finger.Release();
    EXPECT_EQ(log, c.expected);
    EXPECT_EQ(drag->drags, c.drags);
    // The recorders point at this round's log, and the next round puts new boxes in the same
    // place, so the old list has to go first.
    Element::Destroy(list);
    driver.Step();
  }
}

TEST_F(PointerInputTest, CanvasGroupWithoutRaycastsLetsTouchesThrough) {
  Log log;
  Record<ClickRecorder>(Box(nullptr, "Below", 0, 0, 1080, 2340), log);
  Element* overlay = Box(nullptr, "Overlay", 0, 0, 1080, 2340);
  Record<ClickRecorder>(overlay, log);
  auto* group = overlay->AddComponent<CanvasGroup>();

  input.finger.Tap(540, 1170);
  EXPECT_EQ(log, (Log{"Overlay:down", "Overlay:up", "Overlay:click1"}));

  log.clear();
  group->blocksRaycasts = false;
  input.finger.Tap(540, 1170);
  EXPECT_EQ(log, (Log{"Below:down", "Below:up", "Below:click1"}));
}

TEST_F(PointerInputTest, NonInteractableGroupStillCatchesTheTouchButPassesItUp) {
  Log log;
  Record<ClickRecorder>(Box(nullptr, "Below", 0, 0, 1080, 2340), log);
  Element* card = Box(nullptr, "Card", 0, 0, 1080, 2340);
  Record<ClickRecorder>(card, log);
  Element* greyed = Box(card, "Greyed", 0, 0, 1080, 1000);
  Record<ClickRecorder>(greyed, log);
  // Only interactable is turned off, so the group still stops the ray at Greyed. The search for a
  // handler climbs through parents, and Below is a sibling of Card, so it is not reached.
  greyed->AddComponent<CanvasGroup>()->interactable = false;

  input.finger.Tap(540, 500);
  // Not the element below (the greyed one is hit), not the greyed one
  // itself: the nearest interactable handler above it.
  EXPECT_EQ(log, (Log{"Card:down", "Card:up", "Card:click1"}));
}

TEST_F(PointerInputTest, ButtonClickRunsItsHandler) {
  Element* e = Box(nullptr, "Button", 340, 1000, 400, 200);
  auto* button = e->AddComponent<Button>();
  int clicks = 0;
  button->OnClick.Subscribe(button, [&] { ++clicks; });
  input.finger.Tap(540, 1100);
  EXPECT_EQ(clicks, 1);
  button->SetInteractable(false);
  input.finger.Tap(540, 1100);
  EXPECT_EQ(clicks, 1);
}

TEST_F(PointerInputTest, HandlerDestroyingItsElementDuringThePress) {
  struct Destroyer : Component, IPointerDownHandler {
    void OnPointerDown(PointerEventData&) override { Element::Destroy(element()); }
  };
  Log log;
  Element* box = Box(nullptr, "Box", 0, 0, 500, 500);
  box->AddComponent<Destroyer>();
  Record<DragRecorder>(box, log);
  // The 300 pixels are well past the threshold, so a box that stayed alive would log init, begin
  // and end.
  input.finger.Drag({100, 100}, {400, 100}, 0.2);
  // The element is being destroyed from its own down handler on: it gets no
  // drag events after that, and nothing crashes.
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(engine.FindRoot("Box"), nullptr);
}

TEST_F(PointerInputTest, ScriptedDragMovesOncePerFrame) {
  Log log;
  auto* drag = Record<DragRecorder>(Box(nullptr, "Pad", 0, 0, 1080, 2340), log);
  const int64_t before = engine.clock().frameCount;
  input.finger.Drag({100, 100}, {700, 100}, 0.5);
  // Down, 30 moves, lift: 32 frames at 60 per second.
  EXPECT_EQ(engine.clock().frameCount - before, 32);
  EXPECT_EQ(log, (Log{"Pad:init", "Pad:begin", "Pad:end"}));
  // 600 pixels over 30 even moves make 20 each: the first stays under the 22 pixel threshold,
  // which leaves 29 that can drag, one more than the bound.
  EXPECT_GE(drag->drags, 28);
  const PointerEventData* data = input.pointerInput()->pointerData(0);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->position, (Vector2{700, 100}));
  EXPECT_TRUE(input.pointerInput()->pressedPointers().empty());
}

TEST_F(PointerInputTest, BackKeyIsAnEventAndAFrameFlag) {
  int pressed = 0;
  Subscription s = BackKey::OnPressed().Subscribe([&] { ++pressed; });
  driver.Step();
  EXPECT_FALSE(BackKey::WentDown());
  BackKey::Press();
  // Press calls the subscribers at once, without waiting for a frame; the flag stays up until the
  // next step clears it.
  EXPECT_EQ(pressed, 1);
  EXPECT_TRUE(BackKey::WentDown());
  driver.Step();
  EXPECT_FALSE(BackKey::WentDown());
}

}  // namespace
}  // namespace kx::ui::test
