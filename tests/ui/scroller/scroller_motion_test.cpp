// The scroller under a scripted finger and the virtual clock: snapping on
// release, the loop's short way round, the drag-over event, nested drags,
// the free wheel, taps and presses during an animation, and the focus and
// blur notifications.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/ui/animation/animator.h"
#include "scroller_fixture.h"

namespace kx::ui::test {
namespace {

constexpr float kRowY = 1200;  // screen y through the middle of MakeRow()
constexpr float kCentreX = 540;

class ScrollerMotionTest : public ScrollerFixture {
 protected:
  // Presses at `from`, moves 30 pixels along `direction` (past the drag
  // threshold, where the drag begins), then on to `from + direction`.
  void DragBy(Vector2 from, Vector2 direction, bool holdStill, bool release = true, int steps = 1) {
    // Scaling by 30 over the length puts `begin` exactly 30 pixels along the drag whatever its
    // angle, so `direction` must not be zero. A drag of {-780, 0} begins its scrolling at -30 and
    // moves the content by the remaining 750.
    const float length = direction.length();
    const Vector2 begin = from + direction * (30 / length);
    input.finger.Press(from);
    input.finger.MoveTo(begin);
    for (int i = 1; i <= steps; ++i) {
      // Interpolates from `begin`, so the last step lands exactly on `from + direction`. With
      // {-430, 0} and 10 steps, each move covers 40 pixels; the number of steps therefore sets the
      // finger's speed at release.
      input.finger.MoveTo(begin + (from + direction - begin) * (static_cast<float>(i) / static_cast<float>(steps)));
    }
    if (holdStill) input.finger.MoveTo(from + direction);  // a last move of nothing: no release speed
    if (release) input.finger.Release();
  }
  // fmod keeps the sign of its first argument, so a position left of item 0 needs one whole turn
  // added: -1 with 10 items becomes 9.
  static float Wrapped(float position, int count) {
    const float w = std::fmod(position, static_cast<float>(count));
    return w < 0 ? w + static_cast<float>(count) : w;
  }
};

// Positions here are in items of 300 units. A finger at rest snaps to the nearest item, with exact
// halves going to the even one: 2.5 gives 2 and 3.5 gives 4. A moving finger first adds the
// distance it would cover in 0.2 s, so 2.0 becomes 2.8 and snaps to 3.
TEST_F(ScrollerMotionTest, ReleaseSnapsToTheNearestItemHalvesToEven) {
  struct Case {
    float draggedLeft;  // beyond the drag start
    bool holdStill;
    int steps;
    int expected;
  };
  const Case cases[] = {
      {750, true, 1, 2},    // released at 2.5
      {1050, true, 1, 4},   // released at 3.5
      {600, true, 30, 2},   // released at 2.0, at rest
      {600, false, 30, 3},  // 1200 units/s for 0.2 s: 2.0 + 0.8
      {5000, true, 1, 9},   // clamped to the last item
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.draggedLeft << (c.holdStill ? " at rest" : " moving"));
    Scroller* s = MakeRow();
    Fill(s, 10);
    driver.Step();
    const Vector2 from{kCentreX, kRowY};
    // The extra 30 pixels are spent on the drag threshold, so that `draggedLeft` is what the
    // content really moves.
    DragBy(from, {-(c.draggedLeft + 30), 0}, c.holdStill, /*release=*/false, c.steps);
    // The 5000-unit drag runs past the last item, which sits at 2700. There the position no longer
    // follows the finger one to one, so the plain division holds just for the shorter drags.
    if (c.draggedLeft < 3000) {
      EXPECT_NEAR(s->ModelPosition(), c.draggedLeft / kItemSize, 1e-3f);
    }
    input.finger.Release();
    // The focus changes inside the release itself, while the content is still on its way. That is
    // why the item is checked before a frame runs and the position only after the snap has had
    // 0.25 s.
    EXPECT_EQ(s->FocusedItem(), c.expected);
    EXPECT_EQ(s->userInteraction(), UserInteractionType::None);
    EXPECT_TRUE(s->IsScrolling());
    driver.StepSeconds(0.25);
    EXPECT_FALSE(s->IsScrolling());
    EXPECT_NEAR(s->ModelPosition(), static_cast<float>(c.expected), 1e-3f);
    EXPECT_EQ(ModelAtCentre(s), c.expected);
    Element::Destroy(s->element());
    driver.Step();
  }
}

// With ten items in a loop, the plain difference between two indices can point the long way. From
// 0 to 9 it is +9, but one step back also gets there, so `way` is -1; from 2 to 8 it is +6 against
// -4. No case is five apart, where both ways would be equally long.
TEST_F(ScrollerMotionTest, LoopingFocusTakesTheShortWayRound) {
  struct Case {
    int from, to;
    float way;  // signed model steps of the short way
  };
  const Case cases[] = {{0, 9, -1}, {9, 0, 1}, {2, 8, -4}, {8, 2, 4}, {7, 3, -4}, {1, 4, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.from << " to " << c.to);
    Scroller* s = MakeRow();
    s->Loop = true;
    Fill(s, 10);
    s->FocusItem(c.from, 0);
    driver.Step();
    driver.Step();
    ASSERT_EQ(ModelAtCentre(s), c.from);

    std::vector<int> focused;
    // Subscribed after the jump to `from`, so that `focused` holds just the notifications of the
    // animated move. The check further down expects exactly one, for the target, and none for the
    // items passed on the way.
    Subscription sub = s->OnItemFocused.Subscribe([&](const ScrollModel& m, int i) {
      EXPECT_EQ(*m.As<int>(), i);
      focused.push_back(i);
    });
    s->FocusItem(c.to, 0.2f);
    bool sawInBetween = false;
    float previous = 0;
    // Twenty frames at 60 per second are about 0.33 s, enough for the 0.2 s animation to end
    // inside the loop. The checks then also cover the frames at rest on the target.
    for (int frame = 0; frame < 20; ++frame) {
      // How far it went from `from`, read the short way round.
      const float went = LoopDelta(Wrapped(s->ModelPosition(), 10) - static_cast<float>(c.from), 10);
      EXPECT_GE(went * c.way, -1e-3f) << "frame " << frame << ": went the long way, " << went;
      EXPECT_LE(std::fabs(went), std::fabs(c.way) + 1e-3f) << "frame " << frame;
      EXPECT_GE(went * c.way, previous * c.way - 1e-3f) << "frame " << frame << ": turned back";
      // A jump would satisfy the direction and distance checks as well. Seeing one frame clearly
      // away from both ends is what proves that the move was animated.
      if (std::fabs(went) > 0.05f && std::fabs(went) < std::fabs(c.way) - 0.05f) sawInBetween = true;
      previous = went;
      driver.Step();
    }
    EXPECT_TRUE(sawInBetween) << "animated, not a jump";
    EXPECT_FALSE(s->IsScrolling());
    EXPECT_EQ(ModelAtCentre(s), c.to);
    EXPECT_EQ(focused, std::vector<int>{c.to});
    // The loop keeps its six views (ceil(1000 / 300) + 2) around the new focus.
    EXPECT_EQ(s->itemViews().size(), 6u);
    Element::Destroy(s->element());
    driver.Step();
  }
}

TEST_F(ScrollerMotionTest, FocusAndBlurReachTheViewsAndTheirAnimators) {
  Scroller* s = MakeRow();
  Fill(s, 10);
  s->FocusItem(2, 0);
  driver.Step();
  driver.Step();
  // Searches by the model a view currently shows, because views are recycled and the same element
  // can stand for another item later. Gives null when no view shows the model.
  auto viewShowing = [&](int model) -> Element* {
    for (Element* v : s->itemViews()) {
      if (v->GetComponent<RecordingItemView>()->model == model) return v;
    }
    return nullptr;
  };
  Element* two = viewShowing(2);
  ASSERT_NE(two, nullptr);
  EXPECT_TRUE(two->GetComponent<RecordingItemView>()->focused);
  EXPECT_TRUE(two->GetComponent<Animator>()->IsInState("Highlighted"));
  EXPECT_FALSE(viewShowing(1)->GetComponent<RecordingItemView>()->focused);
  EXPECT_TRUE(viewShowing(1)->GetComponent<Animator>()->IsInState("Normal"));

  // `two` is kept from before the change, so the next checks see the same element lose its focus
  // and return to Normal, not a different view that was never focused.
  s->FocusItem(3, 0);
  driver.Step();
  EXPECT_FALSE(two->GetComponent<RecordingItemView>()->focused);
  EXPECT_TRUE(two->GetComponent<Animator>()->IsInState("Normal"));
  EXPECT_TRUE(viewShowing(3)->GetComponent<RecordingItemView>()->focused);

  // Only views showing the focused model ever hold the focus, also after
  // scrolling far enough that views were recycled.
  s->FocusItem(9, 0.2f);
  driver.StepSeconds(0.3);
  // A recycled view that kept its old focus would either push the count above one or fail the
  // model check. A missed notification would leave the count at zero.
  int holders = 0;
  for (Element* v : s->itemViews()) {
    auto* r = v->GetComponent<RecordingItemView>();
    if (r->focused) {
      ++holders;
      EXPECT_EQ(r->model, 9);
    }
  }
  EXPECT_EQ(holders, 1);
}

// The event fires between 150 and 200 units of spring offset, which is half of the finger's travel
// after the 30-pixel threshold: 330 pixels give 150 and 430 give 200.
TEST_F(ScrollerMotionTest, DragOverThresholdIsRaisedOncePerDragPastTheStart) {
  Scroller* s = MakeRow();
  Fill(s, 10);
  s->FocusItem(0, 0);
  driver.Step();
  int raised = 0;
  Subscription sub = s->OnDragOverThreshold.Subscribe([&] { ++raised; });

  const Vector2 from{kCentreX, kRowY};
  DragBy(from, {330, 0}, true, /*release=*/false);
  // 300 units of finger, half taken back by the rubber band.
  EXPECT_NEAR(s->ContentSpringOffset(), 150, 0.01f);
  EXPECT_EQ(raised, 0);
  input.finger.MoveTo(from + Vector2{430, 0});
  EXPECT_NEAR(s->ContentSpringOffset(), 200, 0.01f);
  EXPECT_EQ(raised, 1);
  input.finger.MoveTo(from + Vector2{830, 0});
  // By the same halving the offset goes 400, 235, 435 over these moves. Pulling further out again
  // within one drag must not raise the event a second time.
  input.finger.MoveTo(from + Vector2{500, 0});
  input.finger.MoveTo(from + Vector2{900, 0});
  input.finger.Release();
  EXPECT_EQ(raised, 1);
  driver.StepSeconds(0.3);
  EXPECT_NEAR(s->ContentSpringOffset(), 0, 0.01f);

  // A new press starts a new drag, which may raise the event again. The spring was given 0.3 s to
  // return to zero first, so this pull starts from rest.
  DragBy(from, {930, 0}, true);
  EXPECT_EQ(raised, 2);

  // Pulling past the end is not the start.
  s->FocusItem(9, 0);
  driver.StepSeconds(0.1);
  // This pull is as long as the one before but to the left from the last item, so the spring
  // offset is negative. It passes 200 in size, and the count still stays at 2.
  DragBy(from, {-930, 0}, true, /*release=*/false);
  EXPECT_LT(s->ContentSpringOffset(), -200);
  input.finger.Release();
  EXPECT_EQ(raised, 2);
}

// Both scrollers receive the press, and the first 30 pixels of movement decide which one drags.
// The larger component wins: {-100, 330} goes to the vertical list and {-330, 100} to the
// horizontal row, while the other scroller's content stays where it was.
TEST_F(ScrollerMotionTest, NestedDragsGoToTheScrollerAlongTheirAxis) {
  struct Case {
    const char* name;
    Vector2 movement;
    bool listMoves;
    int listFocusAfter;
    int rowFocusAfter;
  };
  const Case cases[] = {
      {"vertical", {0, 330}, true, 1, 0},
      {"mostly vertical", {-100, 330}, true, 1, 0},
      {"horizontal", {-330, 0}, false, 0, 1},
      {"mostly horizontal", {-330, 100}, false, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A vertical list of 400-unit rows over y 600..1800: row 0 rests in
    // the middle (y 1000..1400) with its item 0 in the middle of the row.
    Scroller* list = MakeScroller(ScrollDirection::Vertical, 40, 600, 1000, 1200, "test_row");
    Fill(list, 5);
    list->FocusItem(0, 0);
    driver.Step();
    driver.Step();
    Scroller* row = list->itemViews().at(0)->GetComponent<Scroller>();
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->parentScroller(), list);
    ASSERT_EQ(row->FocusedItem(), 0);

    const Vector2 from{kCentreX, 1200};
    const Vector2 direction = c.movement * (1.0f / c.movement.length());
    input.finger.Press(from);
    EXPECT_EQ(list->userInteraction(), UserInteractionType::PointerDown);
    EXPECT_EQ(row->userInteraction(), UserInteractionType::PointerDown);
    input.finger.MoveTo(from + direction * 30);
    // Adding the 30 threshold pixels to the movement makes the winning content travel by exactly
    // `movement` along its axis. The repeated move after it removes the release speed, so the
    // later snap depends on distance alone: 330 of 400 units is 0.825 of a list row and 330 of 300
    // is 1.1 row items, and both round to 1.
    input.finger.MoveTo(from + c.movement + direction * 30);
    input.finger.MoveTo(from + c.movement + direction * 30);
    if (c.listMoves) {
      EXPECT_TRUE(row->parentScrolling());
      EXPECT_EQ(list->userInteraction(), UserInteractionType::Dragging);
      EXPECT_NEAR(list->ContentPosition(), -c.movement.y, 0.01f);
      EXPECT_NEAR(row->ContentPosition(), 0, 0.01f);
    } else {
      EXPECT_FALSE(row->parentScrolling());
      EXPECT_EQ(row->userInteraction(), UserInteractionType::Dragging);
      // The losing list keeps its PointerDown state while the row drags, and it must still return
      // to None on release although it took no part in the drag.
      EXPECT_EQ(list->userInteraction(), UserInteractionType::PointerDown);
      EXPECT_NEAR(row->ContentPosition(), c.movement.x, 0.01f);
      EXPECT_NEAR(list->ContentPosition(), 0, 0.01f);
    }
    input.finger.Release();
    EXPECT_FALSE(row->parentScrolling());
    EXPECT_EQ(list->userInteraction(), UserInteractionType::None);
    EXPECT_EQ(row->userInteraction(), UserInteractionType::None);
    driver.StepSeconds(0.3);
    EXPECT_EQ(list->FocusedItem(), c.listFocusAfter);
    EXPECT_EQ(row->FocusedItem(), c.rowFocusAfter);
    Element::Destroy(list->element());
    driver.Step();
  }
}

// Equal travel on both axes is not "mostly horizontal": the row lets the
// drag go and the enclosing vertical list takes it.
TEST_F(ScrollerMotionTest, AnExactlyDiagonalDragGoesToTheVerticalList) {
  Scroller* list = MakeScroller(ScrollDirection::Vertical, 40, 600, 1000, 1200, "test_row");
  Fill(list, 5);
  list->FocusItem(0, 0);
  driver.Step();
  driver.Step();
  Scroller* row = list->itemViews().at(0)->GetComponent<Scroller>();
  ASSERT_NE(row, nullptr);

  const Vector2 from{kCentreX, 1200};
  input.finger.Press(from);
  // Both components are 30 when the drag begins, which makes this the tie between the axes. The
  // longer move that follows is just as diagonal, so it gives no reason to change the choice.
  input.finger.MoveTo(from + Vector2{-30, 30});
  input.finger.MoveTo(from + Vector2{-330, 330});
  EXPECT_TRUE(row->parentScrolling());
  EXPECT_EQ(list->userInteraction(), UserInteractionType::Dragging);
  EXPECT_NEAR(row->ContentPosition(), 0, 0.01f);
  EXPECT_LT(list->ContentPosition(), -100);
  input.finger.Release();
}

// With no focus type set, a release starts a free wheel in place of a snap. It ends by itself in
// two ways: friction uses up the speed, or the spring brings content pulled past the start back to
// it.
TEST_F(ScrollerMotionTest, FreeWheelSlowsDownOrSpringsBackAndStops) {
  struct Case {
    const char* name;
    float flingX;  // pixels per frame
    bool backToStart;
  };
  const Case cases[] = {{"fling along the list", -40, false}, {"fling past the start", 40, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scroller* s = MakeRow();
    s->Focus = FocusType::None;
    Fill(s, 40);
    s->FocusItem(0, 0);
    driver.Step();
    const Vector2 from{kCentreX, kRowY};
    DragBy(from, {c.flingX * 10 + (c.flingX > 0 ? 30.0f : -30.0f), 0}, false, /*release=*/false, 10);
    // Read before the release, as the wheel moves the content from there on. Dragging left makes
    // it negative, about -400 for the first case, hence the minus sign in the bounds below. The
    // expected end is (400 + 1042) / 300 = 4.8 items, between the limits of 4.3 and 5.3.
    const float released = s->ContentPosition();
    input.finger.Release();
    EXPECT_EQ(s->userInteraction(), UserInteractionType::FreeWheel);
    EXPECT_TRUE(s->IsScrolling());
    EXPECT_EQ(s->FocusedItem(), 0);  // no snap

    double waited = 0;
    // The limit of 10 virtual seconds turns a wheel that does not stop into a failed check instead
    // of an endless loop.
    while (s->userInteraction() == UserInteractionType::FreeWheel && waited < 10) {
      driver.Step();
      waited += driver.frameSeconds();
    }
    EXPECT_EQ(s->userInteraction(), UserInteractionType::None) << "still wheeling after 10 s";
    EXPECT_FALSE(s->IsScrolling());
    EXPECT_LT(std::fabs(s->dragVelocity()), 5);
    EXPECT_LT(std::fabs(s->ContentSpringOffset()), 5);
    if (c.backToStart) {
      // The wheel may end with up to 5 units of offset left, so the tolerance is those 5 units
      // expressed in items.
      EXPECT_NEAR(s->ModelPosition(), 0, 5 / kItemSize);
    } else {
      // It kept going after the release: 2400 units/s under friction 0.1
      // per second covers 2400 / ln 10 = 1042 units more.
      EXPECT_GT(s->ModelPosition(), (-released + 900) / kItemSize);
      EXPECT_LT(s->ModelPosition(), (-released + 1200) / kItemSize);
    }
    // Settled means settled.
    const float settled = s->ModelPosition();
    driver.StepSeconds(0.5);
    EXPECT_FLOAT_EQ(s->ModelPosition(), settled);
    Element::Destroy(s->element());
    driver.Step();
  }
}

TEST_F(ScrollerMotionTest, APressStopsAFreeWheelForGood) {
  Scroller* s = MakeRow();
  s->Focus = FocusType::None;
  // With both focus and snapping off, nothing draws the content to an item after the finger lifts,
  // so any later movement could only come from speed left over from the fling.
  s->Snap = SnapType::None;
  Fill(s, 40);
  driver.Step();
  DragBy({kCentreX, kRowY}, {-430, 0}, false, /*release=*/true, 10);
  driver.StepSeconds(0.2);
  ASSERT_EQ(s->userInteraction(), UserInteractionType::FreeWheel);
  input.finger.Press({kCentreX, kRowY});
  EXPECT_FALSE(s->IsScrolling());
  const float caught = s->ContentPosition();
  // The finger did not move since the press, so lifting it must not bring back the old speed. The
  // content has to stay at `caught` for the next half second.
  input.finger.Release();
  driver.StepSeconds(0.5);
  EXPECT_FALSE(s->IsScrolling());
  EXPECT_EQ(s->userInteraction(), UserInteractionType::None);
  EXPECT_FLOAT_EQ(s->ContentPosition(), caught);
}

TEST_F(ScrollerMotionTest, ATapReCentresAndAPressStopsTheAnimation) {
  Scroller* s = MakeRow();
  Fill(s, 10);
  s->FocusItem(2, 0);
  driver.Step();
  // Shifts the content a third of an item, from 2 to about 2.33, without changing the focus. The
  // tap then has something to correct.
  s->SetContentPosition(s->ContentPosition() - 100);
  input.finger.Tap(kCentreX, kRowY);
  driver.StepSeconds(0.3);
  EXPECT_NEAR(s->ModelPosition(), 2, 1e-3f);

  s->SetFocusedItem(6);  // animated over SnapDuration
  driver.Step();
  driver.Step();
  ASSERT_TRUE(s->IsScrolling());
  input.finger.Press({kCentreX, kRowY});
  driver.Step();
  EXPECT_FALSE(s->IsScrolling());
  const float stopped = s->ModelPosition();
  // The bounds show that the press caught the content between items 2 and 6. At either end, the
  // checks for standing still would pass without the press having stopped anything.
  EXPECT_GT(stopped, 2.1f);
  EXPECT_LT(stopped, 5.9f);
  driver.StepSeconds(0.3);
  EXPECT_FLOAT_EQ(s->ModelPosition(), stopped);
  // Lifting without a drag finishes the way to the focus.
  input.finger.Release();
  driver.StepSeconds(0.3);
  EXPECT_NEAR(s->ModelPosition(), 6, 1e-3f);
}

TEST_F(ScrollerMotionTest, DraggingIsOffWithoutAllowDrag) {
  Scroller* s = MakeRow();
  s->AllowDrag = false;
  Fill(s, 10);
  s->FocusItem(1, 0);
  driver.Step();
  const float before = s->ContentPosition();
  // With dragging allowed this would move the content by 600 units, two whole items. Here neither
  // the position nor, after the release, the focus may change.
  DragBy({kCentreX, kRowY}, {-630, 0}, true, /*release=*/false);
  EXPECT_FLOAT_EQ(s->ContentPosition(), before);
  input.finger.Release();
  driver.StepSeconds(0.3);
  EXPECT_EQ(s->FocusedItem(), 1);
}

}  // namespace
}  // namespace kx::ui::test
