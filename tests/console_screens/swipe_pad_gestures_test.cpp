// The swipe pad on the headless gesture path: the scripted finger on the
// pad's template, the detector's long swipes and repeats, the surface's
// mapping (inversion, first-use axis, undeclared directions), tap and long
// press, the trail and the shortcut groups.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "console_screens/buttons/simple_button.h"
#include "console_screens/console_screens_fixture.h"
#include "console_screens/swipe/shortcut_groups.h"
#include "console_screens/swipe/swipe_directions.h"
#include "console_screens/swipe/swipe_infos.h"
#include "console_screens/swipe/swipe_trail.h"
#include "platform/engine/time.h"

namespace kx::testing {
namespace {

using Strings = std::vector<std::string>;
using Dir = SwipeDirection;

// Scripted gestures start here. 540 is half the 1080-wide screen, so a 360 swipe to either side
// ends at x 180 or 900, still on the screen.
constexpr ui::Vector2 kCentre{540, 1200};

enum class Gesture { Left, Right, Up, Down, Tap, LongPress };

// Builds the pad from its real template. The detector and the surface sit on the same element,
// SwipeContainer: the detector raises directions, the surface maps them to the linked callbacks,
// and each callback appends a mark to `ran`, so a test compares one ordered list.
class SwipePadTest : public ConsoleScreensTest {
 protected:
  void SetUp() override {
    MakeManager();
    Element* panel = ui::TemplateLibrary::Default().Instantiate("console_swipe_panel", canvas->element());
    ASSERT_NE(panel, nullptr);
    container = panel->FindDeep("SwipeContainer");
    surface = container->GetComponent<SwipeInfos>();
    detector = container->GetComponent<SwipeDirections>();
    driver.Step();
  }

  // Each declared direction (letters L, R, U, D) records its letter.
  void Declare(const std::string& letters) {
    // A letter absent from `letters` leaves its direction without a callback, which is how the
    // cases get an undeclared direction.
    const std::pair<char, Dir> map[] = {{'L', Dir::Left}, {'R', Dir::Right}, {'U', Dir::Up}, {'D', Dir::Down}};
    for (auto [letter, direction] : map) {
      if (letters.find(letter) == std::string::npos) continue;
      surface->LinkDirectionCallback(direction, [this, letter] { ran.push_back(std::string(1, letter)); });
    }
    // Tap and long press are linked whatever the letters, so an unexpected one shows up in `ran`
    // too.
    surface->LinkTapCallback([this] { ran.push_back("tap"); }, [this] { ran.push_back("long"); });
  }

  // Plays one gesture from the centre, then runs two more frames so that what the lift triggers
  // has happened before the caller looks at `ran`. Up adds to y, because y grows upwards here.
  void Play(Gesture g) {
    const float d = 360;
    switch (g) {
      case Gesture::Left: input.finger.Swipe(kCentre, {kCentre.x - d, kCentre.y}); break;
      case Gesture::Right: input.finger.Swipe(kCentre, {kCentre.x + d, kCentre.y}); break;
      case Gesture::Up: input.finger.Swipe(kCentre, {kCentre.x, kCentre.y + d}); break;
      case Gesture::Down: input.finger.Swipe(kCentre, {kCentre.x, kCentre.y - d}); break;
      case Gesture::Tap: input.finger.Tap(kCentre.x, kCentre.y); break;
      // Held slightly longer than the 2 s a long press needs.
      case Gesture::LongPress: input.finger.LongPress(kCentre.x, kCentre.y, 2.1); break;
    }
    Frames(2);
  }

  Element* container = nullptr;
  SwipeInfos* surface = nullptr;
  SwipeDirections* detector = nullptr;
  Strings ran;
};

// One row: the settings before the gestures, the gestures in order, and what must have run. With
// inversion on, Left and Up must give "R" and "D".
struct MappingCase {
  const char* name;
  bool inverted;
  bool firstUse;
  std::string declared;
  std::vector<Gesture> gestures;
  Strings expected;
  // The manager's setting after the gestures. It differs from `inverted` where a first-use left
  // swipe has switched the axis.
  bool invertedAfter;
};

// The cases share one pad, so each must set the inversion, the callbacks, the step and `ran`
// again; otherwise a result would depend on the case before it.
TEST_F(SwipePadTest, SwipesTapsAndLongPressesRunTheMappedActions) {
  using G = Gesture;
  const MappingCase cases[] = {
      {"each direction runs its own action", false, false, "LRUD", {G::Left, G::Right, G::Up, G::Down}, {"L", "R", "U", "D"}, false},
      {"inversion swaps left/right and up/down", true, false, "LRUD", {G::Left, G::Up, G::Right, G::Down}, {"R", "D", "L", "U"}, true},
      {"inverted, only Right declared: a left swipe is ignored", true, false, "R", {G::Left}, {}, true},
      {"first use: a left swipe turns inversion on and runs Right, twice", false, true, "LRUD", {G::Left, G::Left}, {"R", "R"}, true},
      {"first use: a right swipe keeps the axis", false, true, "LRUD", {G::Right, G::Left}, {"R", "L"}, false},
      {"first use: a vertical swipe leaves the detection armed", false, true, "LRUD", {G::Up, G::Left}, {"U", "R"}, true},
      {"first use: an undeclared direction neither runs nor decides", false, true, "LR", {G::Up, G::Left}, {"R"}, true},
      {"a tap runs the tap action once it ends", false, false, "LRUD", {G::Tap}, {"tap"}, false},
      {"a 2 s press runs the long-press action once, not the tap", false, false, "LRUD", {G::LongPress}, {"long"}, false},
  };
  for (const MappingCase& c : cases) {
    SCOPED_TRACE(c.name);
    manager->SetInvertDirection(c.inverted);
    surface->SetEnabled(false);  // drops the previous case's actions
    surface->SetEnabled(true);
    // Step 2 arms the first-use axis detection and step 0 leaves it off. In the vertical case, Up
    // runs "U" and decides nothing, so the following Left still flips the axis and runs "R".
    surface->SetCurrentStep(c.firstUse ? 2 : 0);
    Declare(c.declared);
    ran.clear();
    for (Gesture g : c.gestures) Play(g);
    EXPECT_EQ(ran, c.expected);
    EXPECT_EQ(manager->InvertDirection(), c.invertedAfter);
  }
}

TEST_F(SwipePadTest, FirstUseStepIsArmedOnlyByStepTwo) {
  // Step 2 comes first, so step 1 starts from an armed surface and must clear the flag, not merely
  // leave it unset.
  for (auto [step, armed] : {std::pair{2, true}, {1, false}, {3, false}, {0, false}}) {
    surface->SetCurrentStep(step);
    EXPECT_EQ(surface->FTUEAxis, armed) << step;
  }
}

TEST_F(SwipePadTest, RepeatDistanceIsATenthOfTheScreenWidth) { EXPECT_EQ(detector->offsetSwipeValue(), 108); }

// Times (virtual seconds from the press) of every direction event.
struct Timed {
  std::vector<double> before;  // while the finger is down
  std::vector<double> after;   // at and after the lift
};

// Thirty moves take half a second, so the 150 moves last 2.5 s. The first event must wait for a
// full second, and later ones must be over half a second apart. At one second the finger is about
// 150 from its start, already beyond the repeat distance of 108.
TEST_F(SwipePadTest, HeldSwipeRepeatsEveryHalfSecondWhileFarFromItsStartAndStopsAtTheLift) {
  ASSERT_TRUE(detector->allowContinuousSwipe);
  Timed t;
  bool down = false;
  double pressed = 0;
  auto sub = detector->swipeGestureRecognizer.Subscribe([&](Dir d) {
    EXPECT_EQ(d, Dir::Right);
    (down ? t.before : t.after).push_back(Time::time() - pressed);
  });
  pressed = Time::time();
  down = true;
  input.finger.Press(kCentre);
  for (int i = 1; i <= 150; ++i) input.finger.MoveTo({kCentre.x + 2.5f * static_cast<float>(i), kCentre.y});
  // Cleared before the release, so that an event raised by the lift itself is filed under `after`.
  down = false;
  input.finger.Release();
  // A second of frames is twice the repeat pause, so a repeat that outlived the lift would be
  // counted.
  Frames(60);
  ASSERT_GE(t.before.size(), 2u);
  EXPECT_GT(t.before.front(), 1.0);
  for (size_t i = 1; i < t.before.size(); ++i) EXPECT_GT(t.before[i] - t.before[i - 1], 0.5);
  EXPECT_EQ(t.after.size(), 1u);
}

// Ninety moves last 1.5 s, leaving about 30 updates past the first second. More than ten events
// can then come only from raising on each update: half-second repeats would give one or two.
TEST_F(SwipePadTest, HeldSwipeWithoutRepeatsRaisesOnEveryUpdateAfterOneSecondThenOnceAtTheLift) {
  surface->SetEnabled(false);
  // The flag changes while both components are off, and the detector is enabled again before the
  // surface.
  detector->SetEnabled(false);
  detector->allowContinuousSwipe = false;
  detector->SetEnabled(true);
  surface->SetEnabled(true);
  Timed t;
  bool down = true;
  const double pressed = Time::time();
  auto sub = detector->swipeGestureRecognizer.Subscribe([&](Dir) { (down ? t.before : t.after).push_back(Time::time() - pressed); });
  input.finger.Press(kCentre);
  for (int i = 1; i <= 90; ++i) input.finger.MoveTo({kCentre.x + 3.0f * static_cast<float>(i), kCentre.y});
  down = false;
  input.finger.Release();
  Frames(10);
  ASSERT_GT(t.before.size(), 10u);
  EXPECT_GT(t.before.front(), 1.0);
  EXPECT_EQ(t.after.size(), 1u);
}

// The detector's own updates matter only while a held swipe repeats; the
// rest of the time the recognizer's reports (finger input) drive it.
TEST_F(SwipePadTest, DetectorNeedsFramesOnlyWhileAHeldSwipeRepeats) {
  constexpr double kNever = std::numeric_limits<double>::infinity();
  ASSERT_TRUE(detector->allowContinuousSwipe);
  EXPECT_EQ(detector->IdleSeconds(), kNever);
  input.finger.Press(kCentre);
  // Thirty moves reach 75 in half a second, short of the one second that makes a swipe long, so
  // the detector still asks for no frames of its own.
  for (int i = 1; i <= 30; ++i) input.finger.MoveTo({kCentre.x + 2.5f * static_cast<float>(i), kCentre.y});
  // Half a second in: a swipe, not yet a long one.
  EXPECT_FALSE(detector->longSwipeBegin());
  EXPECT_EQ(detector->IdleSeconds(), kNever);
  // Ninety moves in total make 1.5 s and a distance of 225, so the swipe is long and repeating.
  // Zero idle seconds then means that the next frame is wanted at once.
  for (int i = 31; i <= 90; ++i) input.finger.MoveTo({kCentre.x + 2.5f * static_cast<float>(i), kCentre.y});
  ASSERT_TRUE(detector->longSwipeBegin());
  EXPECT_EQ(detector->IdleSeconds(), 0);
  input.finger.Release();
  Frames(2);
  EXPECT_EQ(detector->IdleSeconds(), kNever);
}

// The pause since the last repeat goes on after a long swipe's lift whether
// frames run or the loop sleeps: either way the next long swipe repeats as
// soon as it is long.
TEST_F(SwipePadTest, ThePauseAfterALongSwipeCountsAlsoWhileTheLoopSleeps) {
  std::vector<double> times;
  auto sub = detector->swipeGestureRecognizer.Subscribe([&](Dir) { times.push_back(Time::time()); });
  auto longSwipe = [&] {
    input.finger.Press(kCentre);
    for (int i = 1; i <= 150; ++i) input.finger.MoveTo({kCentre.x + 2.5f * static_cast<float>(i), kCentre.y});
    input.finger.Release();
    Frames(2);
  };
  for (bool sleeps : {false, true}) {
    SCOPED_TRACE(sleeps ? "the loop sleeps" : "frames run");
    longSwipe();
    if (sleeps) {
      EXPECT_EQ(detector->IdleSeconds(), std::numeric_limits<double>::infinity());
      // Moves the clock on by the same two seconds as the other branch but without running frames,
      // so a pause counted down by frame updates would not have elapsed.
      engine.AdvanceIdle(2);
    } else {
      driver.StepSeconds(2);
    }
    // Drops the first swipe's events, so that `front()` belongs to the second one.
    times.clear();
    const double pressed = Time::time();
    longSwipe();
    ASSERT_GE(times.size(), 2u);
    // A swipe is long after 1 s. If the half-second pause were still to be served from there, the
    // first event would come near 1.5 s, so 1.4 tells the two apart.
    EXPECT_LT(times.front() - pressed, 1.4);
  }
}

// The first swipe lasts 2 s and repeats; the second covers 360 in 0.6 s, far enough for a repeat
// but too short to be long. State left by the first must not add events to the second.
TEST_F(SwipePadTest, QuickSwipeAfterALongOneSendsOnce) {
  int count = 0;
  auto sub = detector->swipeGestureRecognizer.Subscribe([&](Dir) { ++count; });
  input.finger.Press(kCentre);
  for (int i = 1; i <= 120; ++i) input.finger.MoveTo({kCentre.x + 2.5f * static_cast<float>(i), kCentre.y});
  input.finger.Release();
  Frames(5);
  count = 0;
  input.finger.Drag(kCentre, {kCentre.x + 360, kCentre.y}, 0.6);
  // About two thirds of a second, longer than the repeat pause, so a stray repeat would be seen.
  Frames(40);
  EXPECT_EQ(count, 1);
}

TEST_F(SwipePadTest, SwipeWithoutListenerIsLoggedAsAnError) {
  // Disabling the surface takes away the detector's listener while the detector itself stays
  // enabled and still recognizes the swipe.
  surface->SetEnabled(false);
  Play(Gesture::Right);
  EXPECT_TRUE(logs.Contains("Swipe Directions : Swipe Gesture Recognizer is null"));
}

// Points are fed straight to the trail, without a finger. Of 40 points with x from 600 to 639 the
// first nine are dropped, so the oldest kept is 609, or 69 from the centre. The y of 1200 becomes
// 30.
TEST_F(SwipePadTest, TrailKeepsTheLast31PointsCentredOnTheScreenAndEmptiesAtTheEnd) {
  auto* trail = container->GetComponentInChildren<SwipeTrail>();
  ASSERT_NE(trail, nullptr);
  for (int i = 0; i < 40; ++i) trail->OnPosition({static_cast<float>(600 + i), 1200}, ui::GestureRecognizerState::Executing);
  ASSERT_EQ(trail->positions().size(), 31u);
  EXPECT_EQ(trail->positions().front(), (ui::Vector2{600 + 9 - 540, 30}));
  EXPECT_EQ(trail->positions().back(), (ui::Vector2{600 + 39 - 540, 30}));
  // The point that comes with the end state is not kept either: the list is empty, not one long.
  trail->OnPosition({0, 0}, ui::GestureRecognizerState::Ended);
  EXPECT_TRUE(trail->positions().empty());
}

TEST_F(SwipePadTest, ShortcutGroupsHoldFourButtonsEachAndShrinkWhenRefilled) {
  Element* made = ui::TemplateLibrary::Default().Instantiate("console_action_container", canvas->element());
  auto* container = made->GetComponent<ActionContainerSwipeVersion>();
  // Fills the container with `count` buttons and returns the live buttons per live group. Button i
  // goes to group i / 4, so nine buttons give 4, 4 and 1.
  auto fill = [&](int count) {
    std::vector<GenericShortCut*> groups;
    container->SetListShortCutsContainer(count, groups);
    std::vector<bool> refreshed(groups.size(), false);
    for (int i = 0; i < count; ++i) {
      // The last argument is true for the first button of a group in this fill and false for the
      // rest, so a reused group starts afresh once and then keeps what it gets.
      groups[i / 4]->CreateButton(nullptr, nullptr, !refreshed[i / 4]);
      refreshed[i / 4] = true;
    }
    Frames(1);
    std::vector<size_t> sizes;
    for (Element* g : container->LiveGroups()) {
      size_t live = 0;
      // Buttons from an earlier fill may still be found while they are being destroyed; counting
      // them would hide that a group has shrunk.
      for (SimpleButton* b : g->GetComponentsInChildren<SimpleButton>(true)) live += b->element()->IsDestroying() ? 0 : 1;
      sizes.push_back(live);
    }
    return sizes;
  };
  EXPECT_EQ(fill(9), (std::vector<size_t>{4, 4, 1}));
  EXPECT_EQ(fill(2), (std::vector<size_t>{2}));
  EXPECT_EQ(fill(0), (std::vector<size_t>{}));
}

}  // namespace
}  // namespace kx::testing
