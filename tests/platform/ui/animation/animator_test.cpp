/*
 * Drives an Animator through whole controllers and checks the state it is in, the values it writes
 * to components, and the parameters that move it on. Tests set parameters, step the engine's clock
 * through the driver, then read the CanvasGroup, Image or RectTransform that the tracks animate.
 * Parameter changes take effect at the next step, while Play and showing an element apply their
 * state at once. The last two tests need no clock: one compares the parser's error texts, the
 * other checks the easing curves and their names.
 */
#include <gtest/gtest.h>

#include "platform/log/log.h"
#include "platform/ui/ui_fixture.h"

namespace kx::ui::testing {
namespace {

using LightJSON::JSON;

// Unlike a helper that expects success, this one accepts a null result, because the test of
// controller mistakes wants the failure and its text. A caller that expects a controller checks
// isInitialized() or the states it reaches.
AnimatorControllerPtr Parse(const char* json, std::string* errorOut = nullptr) {
  std::string error;
  AnimatorControllerPtr c = AnimatorController::FromJson(JSON::Parse(json), "test", error);
  if (errorOut) *errorOut = error;
  return c;
}

// The popup layer's fade, as the templates ship it.
AnimatorControllerPtr Fade() {
  TemplateLibrary library({std::string(KX_BINARY_DIR) + "/assets"});
  std::string error;
  AnimatorControllerPtr c = library.LoadController("fade", error);
  EXPECT_TRUE(c) << error;
  return c;
}

// The animator starts without a controller, so each test sets its own, after adding the children
// its tracks refer to.
class AnimatorTest : public UiTest {
 protected:
  AnimatorTest() {
    target = Box(root(), "Layer", {0, 0}, {100, 100})->element();
    animator = target->AddComponent<Animator>();
  }
  Element* target;
  Animator* animator;
};

TEST_F(AnimatorTest, FadeReachesItsStatesAfterTheirDurations) {
  animator->SetController(Fade());
  ASSERT_TRUE(animator->isInitialized());
  EXPECT_TRUE(animator->IsInState("Fade_Idle"));
  // The default state applies at once: nothing shows, touches pass.
  auto* group = target->GetComponent<CanvasGroup>();
  // The test adds no CanvasGroup itself, so one must be there once the controller is set. ASSERT,
  // because the pointer is dereferenced on the next line.
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->alpha, 0);
  EXPECT_FALSE(group->blocksRaycasts);

  animator->SetBool("FadeIn", true);
  driver.Step();
  EXPECT_TRUE(animator->IsInState("Fade_In")) << "a parameter set before the frame counts in that frame";
  // 0.1 s is partway through the 0.25 s fade, so alpha must lie strictly between its ends. The
  // wide bounds keep the check independent of the easing.
  driver.StepSeconds(0.1);
  EXPECT_GT(group->alpha, 0.2f);
  EXPECT_LT(group->alpha, 1.0f);
  // The total is now past 0.25 s, so the fade has ended and the animator has moved on by itself;
  // no parameter changed.
  driver.StepSeconds(0.2);
  EXPECT_TRUE(animator->IsInState("Fade_Visible"));
  EXPECT_EQ(group->alpha, 1);
  EXPECT_TRUE(group->blocksRaycasts);

  animator->SetBool("FadeIn", false);
  driver.Step();
  EXPECT_TRUE(animator->IsInState("Fade_Out"));
  driver.StepSeconds(0.25);
  EXPECT_TRUE(animator->IsInState("Fade_Idle"));
  EXPECT_EQ(group->alpha, 0);
}

TEST_F(AnimatorTest, FadeOutInterruptedStartsFromWhereItIs) {
  animator->SetController(Fade());
  animator->SetBool("FadeIn", true);
  // Long enough to finish fading in, so the fade out below starts from full alpha.
  driver.StepSeconds(0.5);
  animator->SetBool("FadeIn", false);
  driver.StepSeconds(0.1);
  const float midway = target->GetComponent<CanvasGroup>()->alpha;
  EXPECT_GT(midway, 0.2f);
  EXPECT_LT(midway, 1.0f);
  animator->SetBool("FadeIn", true);
  driver.Step();
  EXPECT_TRUE(animator->IsInState("Fade_In"));
  // One frame after turning round, a ramp restarted from 0 would still be close to 0 and far below
  // midway.
  EXPECT_GE(target->GetComponent<CanvasGroup>()->alpha, midway) << "no jump back to 0";
}

// A looping state whose key holds a value (the landing's Play button, shown
// or faded) ramps to it once from where it was, then keeps it: no pulse
// every round, and nothing left to redraw.
TEST_F(AnimatorTest, LoopingStateLeadsInOnceThenHoldsItsValue) {
  // Each state has a single key at 0.2 and none at 0, so the ramp starts from the value the
  // property already has. Going to Faded, alpha runs from 1 to 0.35 in 0.2 s.
  animator->SetController(Parse(R"({
    "parameters": [{"name": "Shown", "type": "bool", "default": true}],
    "defaultState": "Shown",
    "states": [{"name": "Shown", "loop": true, "tracks": [{"property": "alpha", "keys": [[0.2, 1, "quadOut"]]}]},
               {"name": "Faded", "loop": true, "tracks": [{"property": "alpha", "keys": [[0.2, 0.35, "quadIn"]]}]}],
    "transitions": [{"from": "Shown", "to": "Faded", "conditions": [["Shown", "false"]]},
                    {"from": "Faded", "to": "Shown", "conditions": [["Shown", "true"]]}]})"));
  ASSERT_TRUE(animator->isInitialized());
  auto* group = target->GetComponent<CanvasGroup>();
  ASSERT_NE(group, nullptr);
  animator->SetBool("Shown", false);
  // 0.2 s of lead-in and then more than one further round, so a value that restarted with each
  // round would show.
  driver.StepSeconds(0.5);
  EXPECT_NEAR(group->alpha, 0.35f, 1e-4f);

  animator->SetBool("Shown", true);
  driver.StepSeconds(0.1);
  EXPECT_GT(group->alpha, 0.35f);
  EXPECT_LT(group->alpha, 1.0f);
  // 0.1 + 0.15 = 0.25 s, just past the 0.2 s lead-in, so the loop below begins with the value
  // already held.
  driver.StepSeconds(0.15);
  // Every frame of the next rounds, including their starts.
  for (int frame = 0; frame < 40; ++frame) {
    driver.Step();
    // ASSERT stops at the first wrong frame instead of reporting the same fault up to forty times.
    ASSERT_NEAR(group->alpha, 1.0f, 1e-4f) << "frame " << frame;
  }
}

TEST_F(AnimatorTest, TriggersAreConsumedAndExitTimesChain) {
  Box(target, "Panel", {0, 0}, {10, 10})->element()->AddComponent<Image>();
  // Move gives no duration, so its last key at 0.5 sets when exitTime 1 is reached. Flash has a
  // duration of 0 and is over as soon as it is entered.
  animator->SetController(Parse(R"({
    "parameters": [{"name": "Go", "type": "trigger"}, {"name": "Step", "type": "int"}],
    "states": [
      {"name": "Idle"},
      {"name": "Move", "tracks": [{"path": "Panel", "property": "position", "keys": [[0, [0, 0]], [0.5, [100, 50]]]}]},
      {"name": "Flash", "duration": 0},
      {"name": "Done", "tracks": [{"path": "Panel", "property": "color", "keys": [[0, "#ff0000"]]}]}
    ],
    "transitions": [
      {"from": "Idle", "to": "Move", "conditions": [["Go"], ["Step", ">", 0]]},
      {"from": "Move", "to": "Flash", "exitTime": 1},
      {"from": "Flash", "to": "Done", "exitTime": 1}
    ]})"));
  std::vector<std::string> entered;
  // Subscribed after the controller is set, so entering Idle is not recorded and the list starts
  // with Move.
  animator->OnStateEntered.Subscribe(animator, [&](const std::string& s) { entered.push_back(s); });

  // Both conditions of the transition must hold. Go alone does not move the state while Step is 0,
  // and the trigger must not be used up by the failed attempt.
  animator->SetTrigger("Go");
  driver.Step();
  EXPECT_TRUE(animator->IsInState("Idle")) << "Step is still 0";
  EXPECT_TRUE(animator->IsTriggerSet("Go")) << "a trigger waits until a transition uses it";
  animator->SetInteger("Step", 1);
  driver.Step();
  EXPECT_TRUE(animator->IsInState("Move"));
  EXPECT_FALSE(animator->IsTriggerSet("Go"));

  RectTransform* panel = RectOf(target->FindPath("Panel"));
  // Halfway through Move x is near 50; 20 to 80 allows for the frame in which it was entered.
  driver.StepSeconds(0.25);
  EXPECT_GT(panel->anchoredPosition().x, 20);
  EXPECT_LT(panel->anchoredPosition().x, 80);
  // The total passes 0.5 s, so this span covers the end of Move and both exit transitions.
  driver.StepSeconds(0.3);
  // Move ended, the zero-length Flash passed in the same frame.
  EXPECT_TRUE(animator->IsInState("Done"));
  // Done has no position track, so the panel keeps Move's last value. It must be exactly the end
  // key, although the frame that ended Move ran past 0.5 s.
  EXPECT_EQ(panel->anchoredPosition(), Vector2(100, 50));
  EXPECT_EQ(panel->element()->GetComponent<Image>()->color(), Color(1, 0, 0));
  // Flash is reported although no frame ended in it: listeners hear of each state passed through,
  // in order.
  EXPECT_EQ(entered, (std::vector<std::string>{"Move", "Flash", "Done"}));
}

TEST_F(AnimatorTest, AnyStateTriggersPlayAndSpeed) {
  animator->SetController(Parse(R"({
    "parameters": [{"name": "PopupIn", "type": "trigger"}, {"name": "PopupOut", "type": "trigger"}],
    "defaultState": "Shown",
    "states": [
      {"name": "Shown"},
      {"name": "In", "tracks": [{"property": "alpha", "keys": [[0, 0], [1, 1]]}]},
      {"name": "Out", "tracks": [{"property": "alpha", "keys": [[1, 0]]}]}
    ],
    "transitions": [
      {"from": "any", "to": "In", "conditions": [["PopupIn"]]},
      {"from": "any", "to": "Out", "conditions": [["PopupOut"]]},
      {"from": "In", "to": "Shown", "exitTime": 1}
    ]})"));
  animator->SetTrigger("PopupIn");
  // At speed 2, 0.25 s of engine time is 0.5 s of state time, and In runs alpha from 0 to 1 in 1
  // s, hence 0.5. One frame at 60 a second is worth about 0.033 here, which the 0.05 tolerance
  // covers.
  animator->speed = 2;
  driver.StepSeconds(0.25);
  EXPECT_TRUE(animator->IsInState("In"));
  EXPECT_NEAR(target->GetComponent<CanvasGroup>()->alpha, 0.5f, 0.05f);
  animator->SetTrigger("PopupOut");
  driver.Step();
  EXPECT_TRUE(animator->IsInState("Out"));

  // The second argument is a normalized time, and the pose is applied within the call. No step
  // follows, so the tolerance can be tight.
  animator->Play("In", 0.5f);
  EXPECT_TRUE(animator->IsInState("In"));
  EXPECT_NEAR(target->GetComponent<CanvasGroup>()->alpha, 0.5f, 1e-4f);
  EXPECT_NEAR(animator->currentStateNormalizedTime(), 0.5f, 1e-4f);
  EXPECT_TRUE(animator->HasState("Out"));
  EXPECT_FALSE(animator->HasState("Sideways"));
}

TEST_F(AnimatorTest, HidingResetsAndUnknownNamesWarnOnce) {
  animator->SetController(Fade());
  animator->SetBool("FadeIn", true);
  driver.StepSeconds(0.5);
  target->SetActive(false);
  EXPECT_FALSE(animator->isInitialized());
  // Set while hidden: taken when shown again, from the default state.
  animator->SetBool("FadeIn", true);
  target->SetActive(true);
  EXPECT_TRUE(animator->IsInState("Fade_Idle"));
  driver.Step();
  EXPECT_TRUE(animator->IsInState("Fade_In"));

  // Created here so that it counts just the messages of the calls below.
  log::LogCapture capture;
  animator->SetBool("Missing", true);
  animator->SetBool("Missing", true);
  animator->SetTrigger("FadeIn");  // a bool, not a trigger
  // Two identical calls give one message. A sleeping or busy caller that repeats a wrong name must
  // not flood the log.
  EXPECT_EQ(capture.Count("no parameter 'Missing'"), 1u);
  EXPECT_EQ(capture.Count("no parameter 'FadeIn'"), 1u);
  // The mistyped SetTrigger leaves the bool as it was set while hidden.
  EXPECT_TRUE(animator->GetBool("FadeIn"));
}

TEST_F(AnimatorTest, ControllerMistakesAreReportedWithTheirPath) {
  struct Case {
    const char* json;
    const char* error;
  };
  // Paths use zero-based indices, so /states/0/tracks/0/keys/0 is the first key of the first
  // track. Texts are compared whole; changing the wording in the parser means changing it here
  // too.
  const Case cases[] = {
      {R"({"states": []})", "/states: expected a non-empty array of states"},
      {R"({"states": [{"name": "A"}], "defaultState": "B"})", "/defaultState: no state named 'B'"},
      {R"({"states": [{"name": "A", "tracks": [{"property": "wobble", "keys": [[0, 1]]}]}]})",
       "/states/0/tracks/0/property: unknown property 'wobble'"},
      {R"({"states": [{"name": "A", "tracks": [{"property": "alpha", "keys": [[0, 1, "zigzag"]]}]}]})",
       "/states/0/tracks/0/keys/0: unknown easing 'zigzag'"},
      {R"({"states": [{"name": "A", "tracks": [{"property": "position", "keys": [[0, 1]]}]}]})",
       "/states/0/tracks/0/keys/0: expected [x, y]"},
      {R"({"states": [{"name": "A"}], "transitions": [{"from": "A", "to": "A", "conditions": [["Nope"]]}]})",
       "/transitions/0/conditions/0: unknown parameter 'Nope'"},
      {R"({"parameters": [{"name": "B", "type": "bool"}], "states": [{"name": "A"}],
           "transitions": [{"from": "A", "to": "A", "conditions": [["B", ">", 1]]}]})",
       "/transitions/0/conditions/0: '>' needs an int or float parameter"},
      {R"({"states": [{"name": "A"}], "transitions": [{"from": "A", "to": "A"}]})",
       "/transitions/0: a transition needs conditions or an exitTime"},
  };
  for (const Case& c : cases) {
    std::string error;
    // Parse clears nothing on its own account, so null and the text are checked separately: a
    // mistake must give both.
    EXPECT_EQ(Parse(c.json, &error), nullptr) << c.json;
    EXPECT_EQ(error, c.error) << c.json;
  }
}

TEST(Easing, EndsAndShapes) {
  // A new curve has to be added to this list by hand to be covered.
  for (Ease e : {Ease::Linear, Ease::InQuad, Ease::OutQuad, Ease::InOutQuad, Ease::InCubic, Ease::OutCubic,
                 Ease::InOutCubic, Ease::InQuart, Ease::OutQuart, Ease::InOutQuart, Ease::InSine, Ease::OutSine,
                 Ease::InOutSine, Ease::InExpo, Ease::OutExpo, Ease::InOutExpo, Ease::InBack, Ease::OutBack,
                 Ease::InOutBack, Ease::InElastic, Ease::OutElastic, Ease::InOutElastic, Ease::InBounce,
                 Ease::OutBounce, Ease::InOutBounce}) {
    SCOPED_TRACE(EaseName(e));
    EXPECT_NEAR(Evaluate(e, 0), 0, 1e-3f);
    EXPECT_NEAR(Evaluate(e, 1), 1, 1e-3f);
    // The name must lead back to the same curve, so two curves sharing a name would fail here.
    EXPECT_EQ(EaseFromName(EaseName(e)), e);
  }
  // Worked at 0.5: the quadratic gives 0.5 * 0.5 = 0.25, its mirror 1 - 0.25 = 0.75, and an in-out
  // curve crosses the middle at 0.5.
  EXPECT_NEAR(Evaluate(Ease::InQuad, 0.5f), 0.25f, 1e-5f);
  EXPECT_NEAR(Evaluate(Ease::OutQuad, 0.5f), 0.75f, 1e-5f);
  EXPECT_NEAR(Evaluate(Ease::InOutCubic, 0.5f), 0.5f, 1e-5f);
  EXPECT_LT(Evaluate(Ease::InBack, 0.2f), 0) << "back pulls back first";
  EXPECT_GT(Evaluate(Ease::OutBack, 0.8f), 1) << "and overshoots on the way out";
  EXPECT_EQ(EaseFromName("outCubic"), Ease::OutCubic);
  // The longer spelling with an "Ease" prefix is accepted as well as the short one.
  EXPECT_EQ(EaseFromName("EaseInOutSine"), Ease::InOutSine);
  EXPECT_EQ(EaseFromName("wobbly"), std::nullopt);
}

}  // namespace
}  // namespace kx::ui::testing
