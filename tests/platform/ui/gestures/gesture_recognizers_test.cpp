/*
 * Plays scripted finger tracks into the gesture library and compares what a swipe, a tap and a
 * long press report. A Rig registers the three recognizers and turns their state changes into
 * short text logs, so a test sets options on the Rig, moves the finger and compares the logs.
 * Positions are in pixels with y pointing up, and time passes only as the driver steps. The
 * library belongs to the fixture and is shared by the cases of a test, so each case builds a Rig
 * of its own, whose destructor takes the recognizers out again.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/gestures/gesture_library.h"
#include "platform/ui/gestures/long_press_gesture_recognizer.h"
#include "platform/ui/gestures/swipe_gesture_recognizer.h"
#include "platform/ui/gestures/tap_gesture_recognizer.h"
#include "platform/ui/input/scripted_pointer.h"
#include "platform/ui/input/ui_input_fixture.h"
#include "platform/ui/input/raycaster.h"
#include "platform/ui/sleeping_loop.h"
#include "platform/ui/widgets/selectable.h"

namespace kx::ui::test {
namespace {

using Log = std::vector<std::string>;
using Dir = SwipeGestureRecognizerDirection;
using Mode = SwipeGestureRecognizerEndMode;
using State = GestureRecognizerState;

// A swipe, a tap and a long press (2 s, as the pad uses) registered with the
// library, each writing its reports to a log: "Began", "Executing*" (a run
// of Executing reports), "Ended", "Failed"; the swipe's carry its direction
// ("Ended:Right").
struct Rig {
  explicit Rig(GestureLibrary& library) : library(library) {
    longPress->minimumDurationSeconds = 2;
    // Lets all three report on the same touch. The test for exclusive recognizers takes this
    // permission back.
    for (GestureRecognizer* g : all()) g->AllowSimultaneousExecutionWithAllGestures();
    // The callbacks capture this and write into the logs of this very Rig, so it has to stay where
    // it was built. They are subscribed before the recognizers join the library, so no report can
    // be missed.
    subs.push_back(swipe->OnStateUpdated.Subscribe([this](GestureRecognizer& r) { Note(swipeLog, r, true); }));
    subs.push_back(tap->OnStateUpdated.Subscribe([this](GestureRecognizer& r) { Note(tapLog, r, false); }));
    subs.push_back(longPress->OnStateUpdated.Subscribe([this](GestureRecognizer& r) { Note(longLog, r, false); }));
    library.AddGesture(swipe);
    library.AddGesture(tap);
    library.AddGesture(longPress);
  }
  ~Rig() {
    // The library lives on after the Rig; recognizers left in it would also hear the touches of
    // the next case.
    for (GestureRecognizer* g : all()) library.RemoveGesture(g);
  }
  std::vector<GestureRecognizer*> all() { return {swipe.get(), tap.get(), longPress.get()}; }

  // Executing can be reported many times in a row, so an entry equal to the last one is dropped.
  // The direction is part of the comparison: a swipe that turns from right to down can log
  // "Executing*:Right" and then "Executing*:Down". A failed swipe is logged without a direction.
  void Note(Log& log, GestureRecognizer& r, bool withDirection) {
    std::string entry = GestureRecognizerStateName(r.state());
    const bool executing = r.state() == State::Executing;
    if (executing) entry += "*";
    if (withDirection && r.state() != State::Failed) entry += std::string(":") + SwipeDirectionName(swipe->endDirection());
    if (executing && !log.empty() && log.back() == entry) return;
    log.push_back(entry);
  }

  GestureLibrary& library;
  std::shared_ptr<SwipeGestureRecognizer> swipe = std::make_shared<SwipeGestureRecognizer>();
  std::shared_ptr<TapGestureRecognizer> tap = std::make_shared<TapGestureRecognizer>();
  std::shared_ptr<LongPressGestureRecognizer> longPress = std::make_shared<LongPressGestureRecognizer>();
  // Declared after the recognizers, so the subscriptions are destroyed before them.
  std::vector<Subscription> subs;
  Log swipeLog, tapLog, longLog;
};

class GestureTest : public UiInputFixture {
 protected:
  void SetUp() override {
    library = input.gestures();
    // A fatal failure in SetUp keeps the test body from running, so the tests use the pointer
    // without checking it.
    ASSERT_NE(library, nullptr);
  }
  GestureLibrary* library = nullptr;
};

PointerTrack Line(Vector2 from, Vector2 to, double seconds, int id = 0) { return {id, {{0, from}, {seconds, to}}}; }
// Two keys at the same point make a finger that rests for the given time.
PointerTrack Still(Vector2 at, double seconds, int id = 0) { return {id, {{0, at}, {seconds, at}}}; }

TEST_F(GestureTest, UnitsAreCentimetresAtTheScreenDensity) {
  EXPECT_FLOAT_EQ(library->dpi(), 440);
  // 440 dots per inch over 2.54 cm per inch gives 173.23 px per centimetre.
  EXPECT_NEAR(library->pixelsPerUnit(), 173.23f, 0.01f);
}

// One track to play and the full log expected from each recognizer. The configure function runs on
// a fresh swipe before the finger moves.
struct TrackCase {
  const char* name;
  std::vector<PointerTrack> tracks;
  std::function<void(SwipeGestureRecognizer&)> configure;
  Log swipe;
  Log tap;
  Log longPress;
};

TEST_F(GestureTest, TracksGiveTheExpectedStateSequences) {
  const Vector2 c{540, 1170};
  auto mode = [](Mode m) { return [m](SwipeGestureRecognizer& s) { s.endMode = m; }; };
  auto twoFingers = [](SwipeGestureRecognizer& s) {
    s.minimumNumberOfTouchesToTrack = 2;
    s.maximumNumberOfTouchesToTrack = 2;
  };
  const PointerTrack right = Line({300, 1170}, {800, 1170}, 0.15);
  // The second finger has its own id, 1, and runs beside the first at the same pace, 230 px
  // higher.
  const PointerTrack rightHigher = Line({300, 1400}, {800, 1400}, 0.15, 1);
  // At 173.23 px per cm the flick right covers 500 px, about 2.9 cm, in 0.15 s, or some 19 cm/s.
  // The slow drag covers 200 px, about 1.2 cm, in 3 s, under 0.4 cm/s. The diagonal moves 300 px
  // along both axes, so neither direction wins. Of the two holds, only 2.05 s passes the Rig's 2 s
  // minimum.
  const TrackCase cases[] = {
      {"tap", {{0, {{0, c}}}}, mode(Mode::EndImmediately), {"Failed"}, {"Ended"}, {"Failed"}},
      {"flick right", {right}, mode(Mode::EndImmediately), {"Ended:Right"}, {"Failed"}, {"Failed"}},
      {"flick left", {Line({800, 1170}, {300, 1170}, 0.15)}, mode(Mode::EndImmediately), {"Ended:Left"}, {"Failed"}, {"Failed"}},
      {"flick down, continuous",
       {Line({540, 1500}, {540, 900}, 0.15)},
       mode(Mode::EndContinuously),
       {"Began:Down", "Executing*:Down", "Ended:Down"},
       {"Failed"},
       {"Failed"}},
      {"flick up, judged at the lift", {Line({540, 900}, {540, 1500}, 0.15)}, mode(Mode::EndWhenTouchEnds), {"Ended:Up"}, {"Failed"}, {"Failed"}},
      {"slow drag", {Line({540, 1170}, {740, 1170}, 3.0)}, mode(Mode::EndImmediately), {"Failed"}, {"Failed"}, {"Failed"}},
      {"diagonal", {Line({300, 900}, {600, 1200}, 0.15)}, mode(Mode::EndImmediately), {"Failed"}, {"Failed"}, {"Failed"}},
      {"hold 2 s", {Still(c, 2.05)}, mode(Mode::EndImmediately), {"Failed"}, {"Failed"}, {"Began", "Ended"}},
      {"hold 1 s", {Still(c, 1.0)}, mode(Mode::EndImmediately), {"Failed"}, {"Failed"}, {"Failed"}},
      {"flick right, only up wanted", {right}, [](SwipeGestureRecognizer& s) { s.direction = Dir::Up; }, {"Failed"}, {"Failed"}, {"Failed"}},
      {"two fingers on a one-finger swipe", {right, rightHigher}, mode(Mode::EndImmediately), {"Failed"}, {"Failed"}, {"Failed"}},
      {"two-finger swipe", {right, rightHigher}, twoFingers, {"Ended:Right"}, {"Failed"}, {"Failed"}},
      {"one finger on a two-finger swipe", {right}, twoFingers, {"Failed"}, {"Failed"}, {"Failed"}},
  };
  for (const TrackCase& tc : cases) {
    SCOPED_TRACE(tc.name);
    Rig rig(*library);
    tc.configure(*rig.swipe);
    ScriptedPointer::Play(driver, tc.tracks);
    EXPECT_EQ(rig.swipeLog, tc.swipe);
    EXPECT_EQ(rig.tapLog, tc.tap);
    EXPECT_EQ(rig.longLog, tc.longPress);
  }
}

TEST_F(GestureTest, LongPressBeginsWhileStillHeld) {
  Rig rig(*library);
  input.finger.Press({540, 1170});
  // 1.9 s is still short of the 2 s minimum; the further 0.15 s brings the hold to 2.05 s. Began
  // therefore comes with the finger down, and Ended only with the lift.
  input.finger.Hold(1.9);
  EXPECT_TRUE(rig.longLog.empty());
  input.finger.Hold(0.15);
  EXPECT_EQ(rig.longLog, (Log{"Began"}));
  EXPECT_TRUE(input.finger.pressed());
  input.finger.Release();
  EXPECT_EQ(rig.longLog, (Log{"Began", "Ended"}));
}

TEST_F(GestureTest, LongPressOfExactlyItsDurationCounts) {
  Rig rig(*library);
  // The hold equals the minimum, so the limit itself has to count as long enough.
  input.finger.LongPress(540, 1170, 2.0);
  EXPECT_EQ(rig.longLog, (Log{"Began", "Ended"}));
}

TEST_F(GestureTest, CaptureRuleDecidesWhichTouchesTheGesturesSee) {
  // Columns of 200 px: a tagged blocker (with an icon inside), a button
  // named like the transition overlay, a plain button, a plain picture, and
  // bare canvas.
  Element* blocker = Box(nullptr, "Blocker", 0, 0, 200, 2340);
  blocker->SetTag("BlockMobileGesture");
  Box(blocker, "Icon", 50, 1000, 100, 100);
  Box(nullptr, "TransitionOverlay", 200, 0, 200, 2340)->AddComponent<Button>();
  Box(nullptr, "Button", 400, 0, 200, 2340)->AddComponent<Button>();
  Box(nullptr, "Picture", 600, 0, 200, 2340);

  // NoOpinion passes the question on. The icon has neither the name nor the tag, so its parent is
  // asked and the tag there says Yes. When nobody in the chain decides, a control such as a button
  // captures the touch and a plain picture does not.
  const CaptureRule popupRule = [](Element* e) {
    if (e->name() == "TransitionOverlay") return CaptureResult::No;
    if (e->CompareTag("BlockMobileGesture")) return CaptureResult::Yes;
    return CaptureResult::NoOpinion;
  };
  struct Case {
    const char* name;
    float x, y;
    bool withRule;
    bool tapSeen;
  };
  const Case cases[] = {
      {"blocker, rule says yes", 100, 500, true, false},
      {"icon inside the blocker: its parent's answer", 100, 1050, true, false},
      {"overlay button, rule says no", 300, 500, true, true},
      {"button, no opinion: a control captures", 500, 500, true, false},
      {"picture, no opinion: not captured", 700, 500, true, true},
      {"bare canvas", 900, 500, true, true},
      {"blocker without a rule: a picture", 100, 500, false, true},
      {"overlay button without a rule: a control", 300, 500, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GestureLibrary::SetCaptureRule(c.withRule ? popupRule : CaptureRule{});
    Rig rig(*library);
    input.finger.Tap(c.x, c.y);
    // A captured touch does not reach the recognizers at all, so the tap's log stays empty instead
    // of holding "Failed".
    EXPECT_EQ(rig.tapLog, c.tapSeen ? Log{"Ended"} : Log{});
    EXPECT_EQ(library->IsCaptured(Raycaster::ElementAt({c.x, c.y})), !c.tapSeen);
  }
  // The rule is set through a static function and would outlast this test, so it is cleared for
  // those that follow.
  GestureLibrary::SetCaptureRule({});
}

TEST_F(GestureTest, RecognizersThatMayNotRunTogetherExcludeEachOther) {
  for (bool together : {false, true}) {
    SCOPED_TRACE(together ? "allowed together" : "exclusive");
    Rig rig(*library);
    for (GestureRecognizer* g : rig.all()) g->DisallowSimultaneousExecutionWithAllGestures();
    // Makes the tap report Began at the touch, so it is already running while the long press still
    // counts its 2 s.
    rig.tap->sendBeginState = true;
    // Given on the tap only, after both sides were made exclusive, and still enough for the pair
    // to run together.
    if (together) rig.tap->AllowSimultaneousExecution(*rig.longPress);
    input.finger.LongPress(540, 1170, 2.0);
    // The tap begins at the touch and fails once held past its time.
    EXPECT_EQ(rig.tapLog, (Log{"Began", "Failed"}));
    // While it ran, an exclusive long press sat the touch out quietly.
    EXPECT_EQ(rig.longLog, together ? (Log{"Began", "Ended"}) : Log{});
  }
}

TEST_F(GestureTest, EndDirectionHookReplacesTheLibraryRule) {
  Rig rig(*library);
  int calls = 0;
  // In the last 0.05 s the finger moves 20 px sideways and 200 px up, so the velocity picks the
  // vertical axis. The whole displacement is 520 px right and 200 px up; its positive y makes the
  // answer Up, where the larger total alone would have said Right.
  rig.swipe->endDirectionComputation = [&calls](const SwipeGestureRecognizer& s) {
    ++calls;
    // Axis from the velocity, sign from the displacement, as a pad may want.
    const Vector2 v = s.velocity();
    const Vector2 d = s.deltaFromStart();
    if (std::fabs(v.x) > std::fabs(v.y)) return d.x > 0 ? Dir::Right : Dir::Left;
    return d.y < 0 ? Dir::Down : Dir::Up;
  };
  // Mostly sideways in total, but the last stretch is a fast upward flick.
  rig.swipe->endMode = Mode::EndWhenTouchEnds;
  ScriptedPointer::Play(driver, {{0, {{0, {200, 1000}}, {0.5, {700, 1000}}, {0.55, {720, 1200}}}}});
  EXPECT_GT(calls, 0);
  EXPECT_EQ(rig.swipeLog, (Log{"Ended:Up"}));
}

TEST_F(GestureTest, DirectionChangeFailsWhenAskedTo) {
  for (bool failOnChange : {false, true}) {
    SCOPED_TRACE(failOnChange ? "fails on change" : "follows the change");
    Rig rig(*library);
    rig.swipe->endMode = Mode::EndContinuously;
    rig.swipe->failOnDirectionChange = failOnChange;
    // Right, then a long way down.
    ScriptedPointer::Play(driver, {{0, {{0, {200, 1800}}, {0.15, {600, 1800}}, {0.6, {600, 600}}}}});
    if (failOnChange) {
      // The turn ends the gesture at once: no entry for Down and no Ended follows.
      EXPECT_EQ(rig.swipeLog, (Log{"Began:Right", "Executing*:Right", "Failed"}));
    } else {
      // Only the first and last entries are compared, which leaves open what is logged around the
      // turn.
      EXPECT_EQ(rig.swipeLog.front(), "Began:Right");
      EXPECT_EQ(rig.swipeLog.back(), "Ended:Down");
    }
  }
}

TEST_F(GestureTest, DoubleTapNeedsTwoQuickTapsInOnePlace) {
  struct Case {
    const char* name;
    double gap;
    float secondX;
    Log expected;
  };
  // The second tap must come soon and close by. A gap of 0.8 s is longer than the 0.5 s a first
  // tap waits, so each tap fails by itself. At x 900 the second is 360 px away, about 2.1 cm, and
  // the pair fails as one.
  const Case cases[] = {
      {"quick, same place", 0.1, 540, {"Ended"}},
      // Each tap waits for a second one in vain.
      {"too slow", 0.8, 540, {"Failed", "Failed"}},
      {"too far apart", 0.1, 900, {"Failed"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig(*library);
    rig.tap->numberOfTapsRequired = 2;
    input.finger.Tap(540, 1170);
    input.finger.Hold(c.gap);
    input.finger.Tap(c.secondX, 1170);
    // Outlasts the 0.5 s wait, so a tap still hoping for a partner has failed and been logged
    // before the comparison.
    input.finger.Hold(0.6);
    EXPECT_EQ(rig.tapLog, c.expected);
  }
}

// The library lets the frame loop sleep until the soonest time-out of its
// recognizers, and the timed gestures still fire on time when it does.
TEST_F(GestureTest, TimedGesturesWakeASleepingLoopWhenDue) {
  constexpr double kNever = std::numeric_limits<double>::infinity();
  Rig rig(*library);
  rig.tap->numberOfTapsRequired = 2;
  auto idle = [&] { return engine.SecondsToNextFrame(); };
  driver.Step();
  EXPECT_EQ(idle(), kNever) << "no touch, nothing to time";

  // Held: the tap gives up after 0.5 s, the long press begins at 2 s.
  input.finger.Press({540, 1170});
  // Two time-outs are running, 0.5 s for the tap and 2 s for the long press, and the sooner one
  // sets how long the loop may sleep.
  EXPECT_NEAR(idle(), 0.5, 0.02);
  testing::RunSleeping(engine, driver, 0.6);
  EXPECT_EQ(rig.tapLog, (Log{"Failed"}));
  // The tap has failed and no longer counts; of the long press's 2 s, 0.6 s have gone and 1.4 s
  // are left.
  EXPECT_NEAR(idle(), 1.4, 0.02);
  // Brings the hold to 2.1 s, just past the moment the long press is due.
  EXPECT_LE(testing::RunSleeping(engine, driver, 1.5), 4);
  EXPECT_EQ(rig.longLog, (Log{"Began"})) << "on time although the loop slept";
  EXPECT_EQ(idle(), kNever) << "begun: it waits for the lift";
  input.finger.Release();
  EXPECT_EQ(rig.longLog, (Log{"Began", "Ended"}));

  // A first tap of a double tap waits 0.5 s for the second one.
  input.finger.Tap(540, 1170);
  EXPECT_NEAR(idle(), 0.5, 0.02);
  testing::RunSleeping(engine, driver, 0.7);
  // The log is not cleared in between: the first "Failed" is from the long hold, the second from
  // the single tap that found no partner.
  EXPECT_EQ(rig.tapLog, (Log{"Failed", "Failed"}));
  EXPECT_EQ(idle(), kNever);
}

TEST_F(GestureTest, RemovedOrDisabledRecognizersHearNothing) {
  Rig rig(*library);
  rig.tap->SetEnabled(false);
  // The Rig's destructor removes the swipe a second time, so removing a gesture that is no longer
  // there has to be harmless.
  library->RemoveGesture(rig.swipe.get());
  EXPECT_FALSE(library->HasGesture(rig.swipe.get()));
  input.finger.Swipe({300, 1170}, {800, 1170});
  EXPECT_TRUE(rig.swipeLog.empty());
  EXPECT_TRUE(rig.tapLog.empty());
  // The long press was left alone, and its "Failed" shows that the touch did reach the library;
  // the two empty logs are not due to a lost touch.
  EXPECT_EQ(rig.longLog, (Log{"Failed"}));
}

TEST_F(GestureTest, SyntheticSamplesReachTheGesturesWithoutTheInterface) {
  // What the desktop's arrow keys do: samples straight into the library.
  Rig rig(*library);
  Log clicks;
  // Covers the whole screen, so a click that went through the interface anywhere would be
  // recorded.
  Record<ClickRecorder>(Box(nullptr, "Everything", 0, 0, 1080, 2340), clicks);
  PointerSample s;
  s.pointerId = 1000;
  s.phase = PointerPhase::Down;
  s.position = {540, 1170};
  library->ProcessSample(s, nullptr);
  for (int i = 1; i <= 6; ++i) {
    // Each move gets a frame of its own, so time passes between the samples and the swipe has a
    // speed.
    driver.Step();
    s.phase = PointerPhase::Move;
    s.time = -1;
    // 45 px a frame over six frames takes the pointer from x 540 to 270, about 1.6 cm to the left.
    s.position = {540.0f - 45.0f * static_cast<float>(i), 1170};
    library->ProcessSample(s, nullptr);
  }
  // The lift keeps the position of the last move, so it adds no distance.
  s.phase = PointerPhase::Up;
  library->ProcessSample(s, nullptr);
  EXPECT_EQ(rig.swipeLog, (Log{"Ended:Left"}));
  EXPECT_TRUE(clicks.empty());
}

}  // namespace
}  // namespace kx::ui::test
