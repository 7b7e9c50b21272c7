/*
 * Advances engine time through the driver and asks the engine how long the frame loop may wait: 0
 * means a frame is due now, infinity means nothing is scheduled. Each test puts animators or
 * tweens on the fixture's tree, brings them to rest or into motion, and compares that answer with
 * the state reached. Parse supplies controllers written inline, Shipped loads them from the build
 * folder's assets, and Make attaches one to a new element. Several checks ask right after a change
 * with no step between, because a sleeping loop must notice the change without first running a
 * frame.
 */
#include <gtest/gtest.h>

#include <limits>

#include "platform/ui/ui_fixture.h"
#include "testing/build_paths.h"

namespace kx::ui::testing {
namespace {

using LightJSON::JSON;

// Infinity compares equal to itself, so EXPECT_EQ against it is exact.
constexpr double kNever = std::numeric_limits<double>::infinity();

// A parse failure is recorded with EXPECT, since ASSERT cannot be used in a function that returns
// a value. The caller then gets the null pointer back.
AnimatorControllerPtr Parse(const char* json) {
  std::string error;
  AnimatorControllerPtr c = AnimatorController::FromJson(JSON::Parse(json), "test", error);
  EXPECT_TRUE(c) << error;
  return c;
}

AnimatorControllerPtr Shipped(const char* name) {
  TemplateLibrary library({std::string(kx::testing::BinaryDir()) + "/assets"});
  std::string error;
  AnimatorControllerPtr c = library.LoadController(name, error);
  EXPECT_TRUE(c) << error;
  return c;
}

// With the animator the only thing on screen that moves, the frame loop may
// sleep exactly when the animator says it has nothing left to play.
class AnimationIdleTest : public UiTest {
 protected:
  // Builds the element with a child named "Stripe", so that tracks with that path have an Image to
  // drive. The child exists before the controller is set.
  Animator* Make(const char* name, AnimatorControllerPtr controller) {
    Element* e = Box(root(), name, {0, 0}, {100, 100})->element();
    Box(e, "Stripe", {0, 0}, {10, 10})->element()->AddComponent<Image>();
    auto* animator = e->AddComponent<Animator>();
    animator->SetController(std::move(controller));
    return animator;
  }
  double Idle() { return engine.SecondsToNextFrame(); }
};

TEST_F(AnimationIdleTest, AnimatorNeedsFramesOnlyWhileItsStateMoves) {
  struct Case {
    const char* what;
    const char* controller;
    double busyAt;  // seconds after the start at which it still plays
    double idleAt;  // and at which it has settled (negative: never)
  };
  // The times bracket the moment the motion ends. The first case ramps until its key at 0.2, so it
  // plays at 0.1 and rests at 0.3. With exitTime 3 and a duration of 0.5, the state moves on at
  // 1.5, between 1.2 and 1.6.
  const Case cases[] = {
      {"a looping state holding one value rests after its lead-in",
       R"({"states": [{"name": "Shown", "loop": true, "tracks": [{"property": "alpha", "keys": [[0.2, 0.35]]}]}]})",
       0.1, 0.3},
      {"a looping state that pulses never rests",
       R"({"states": [{"name": "Wait", "loop": true, "duration": 1.2, "tracks": [
            {"path": "Stripe", "property": "color.a", "keys": [[0, 1], [0.6, 0.5], [1.2, 1]]}]}]})",
       2.5, -1},
      {"a key past the state's duration still plays",
       R"({"states": [{"name": "A", "duration": 0.1, "tracks": [{"property": "alpha", "keys": [[0.3, 0]]}]}]})", 0.2,
       0.4},
      {"an exit time several rounds away still moves the state on",
       R"({"states": [{"name": "A", "loop": true, "duration": 0.5, "tracks": [{"property": "alpha", "keys": [[0, 1]]}]},
                      {"name": "B"}],
           "transitions": [{"from": "A", "to": "B", "exitTime": 3}]})",
       1.2, 1.6},
      {"a transition waiting on a parameter leaves it at rest",
       R"({"parameters": [{"name": "Go", "type": "bool"}], "states": [{"name": "A"}, {"name": "B"}],
           "transitions": [{"from": "A", "to": "B", "conditions": [["Go", "true"]]}]})",
       -1, 0.05},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Animator* animator = Make(c.what, Parse(c.controller));
    // Taken before the first step, so the time that step uses counts towards busyAt and idleAt.
    const double start = engine.clock().time;
    driver.Step();
    if (c.busyAt >= 0) {
      // StepSeconds takes a span, not a point in time, so what has already passed is subtracted.
      driver.StepSeconds(c.busyAt - (engine.clock().time - start));
      EXPECT_EQ(Idle(), 0) << animator->currentStateName() << " at " << animator->currentStateTime();
    }
    if (c.idleAt >= 0) {
      driver.StepSeconds(c.idleAt - (engine.clock().time - start));
      EXPECT_EQ(Idle(), kNever) << animator->currentStateName() << " at " << animator->currentStateTime();
    }
    // An animator left alive would hold frames in the next case; the pulsing one never rests.
    Element::Destroy(animator->element());
    driver.Step();
  }
}

TEST_F(AnimationIdleTest, FadeRunsEveryFrameUnderTheSleepingLoopAndThenSleeps) {
  Animator* fade = Make("Layer", Shipped("fade"));
  driver.Step();
  EXPECT_EQ(Idle(), kNever) << "Fade_Idle shows nothing and waits";

  // A parameter set between frames is seen at once.
  fade->SetBool("FadeIn", true);
  EXPECT_EQ(Idle(), 0);
  // 0.3 s outlasts the 0.25 s fade, and 15 frames in 0.25 s is a rate of 60 a second.
  const int fadeInFrames = RunSleeping(engine, driver, 0.3);
  EXPECT_GE(fadeInFrames, 15) << "no frame of the 0.25 s fade is skipped";
  EXPECT_TRUE(fade->IsInState("Fade_Visible"));
  EXPECT_EQ(fade->element()->GetComponent<CanvasGroup>()->alpha, 1);
  EXPECT_EQ(Idle(), kNever) << "the visible layer holds";
  // About one frame a second is allowed here, where a loop at 60 a second would run 300.
  EXPECT_LE(RunSleeping(engine, driver, 5), 6) << "a still layer lets the loop sleep";

  fade->SetBool("FadeIn", false);
  EXPECT_EQ(Idle(), 0);
  RunSleeping(engine, driver, 0.3);
  EXPECT_TRUE(fade->IsInState("Fade_Idle"));
  EXPECT_EQ(fade->element()->GetComponent<CanvasGroup>()->alpha, 0);
  EXPECT_EQ(Idle(), kNever);
}

TEST_F(AnimationIdleTest, ButtonAnimatorRestsInTheStateItsTriggerLeftSet) {
  // A button's Normal trigger stays set while in Normal: "any" transitions
  // skip their own target, so that must not count as on its way.
  Animator* animator = Make("Button", Shipped("button"));
  driver.StepSeconds(0.2);
  EXPECT_EQ(Idle(), kNever);
  animator->SetTrigger("Normal");
  EXPECT_EQ(Idle(), kNever);
  // Cleared first, because a Normal trigger still set could pull the animator back out of Pressed.
  animator->ResetTrigger("Normal");
  animator->SetTrigger("Pressed");
  EXPECT_EQ(Idle(), 0);
  driver.StepSeconds(0.05);
  EXPECT_EQ(Idle(), 0) << "the squeeze plays";
  driver.StepSeconds(0.1);
  EXPECT_TRUE(animator->IsInState("Pressed"));
  EXPECT_EQ(Idle(), kNever);
}

TEST_F(AnimationIdleTest, TweensHoldFramesWhileTheirOwnerCanRunThem) {
  RectTransform* knob = Box(root(), "Knob", {0, 0}, {50, 50});
  driver.Step();
  driver.Step();
  // The baseline has to be at rest, or the 0 expected below would not show that the tween caused
  // it.
  ASSERT_EQ(Idle(), kNever);

  TweenHandle move = Tween::AnchoredPositionX(knob, 300, 0.5f).SetDelay(0.2f);
  EXPECT_EQ(Idle(), 0) << "a tween started between frames";
  const int frames = RunSleeping(engine, driver, 0.8);
  // 0.7 s at 60 frames a second is 42 frames, so 40 leaves room for two at the edges.
  EXPECT_GE(frames, 40) << "the delay and the move (0.7 s) run every frame";
  EXPECT_FALSE(move.active());
  EXPECT_EQ(knob->anchoredPosition().x, 300);
  EXPECT_EQ(Idle(), kNever);

  // One that waits on a hidden owner waits without frames, and resumes
  // when the owner shows again.
  TweenHandle back = Tween::AnchoredPositionX(knob, 0, 0.2f);
  knob->element()->SetActive(false);
  driver.Step();
  EXPECT_EQ(Idle(), kNever);
  knob->element()->SetActive(true);
  EXPECT_EQ(Idle(), 0);
  // The tween lasts 0.2 s, so 0.3 s completes it even if none of it had run before the owner was
  // hidden.
  RunSleeping(engine, driver, 0.3);
  EXPECT_FALSE(back.active());
  EXPECT_EQ(knob->anchoredPosition().x, 0);

  // A cancelled tween and one whose owner is gone hold nothing.
  TweenHandle cancelled = Tween::AnchoredPositionX(knob, 100, 1);
  cancelled.Cancel();
  EXPECT_EQ(Idle(), kNever);
  // The handle is dropped on purpose: the owner's destruction alone has to end this tween.
  Tween::AnchoredPositionX(knob, 100, 1);
  Element::Destroy(knob->element());
  driver.Step();
  driver.Step();
  EXPECT_EQ(Idle(), kNever);
}

}  // namespace
}  // namespace kx::ui::testing
