// A screen counts as appeared once every fade, tween and tint fade below it
// has finished for a few frames in a row; what never finishes is pictured
// at the bound with a log line naming it.
#include "platform/ui/gallery/settle.h"

#include <gtest/gtest.h>

#include "platform/engine/time.h"
#include "platform/log/log.h"
#include "platform/ui/animation/animator.h"
#include "platform/ui/animation/tween.h"
#include "platform/ui/templates/template_library.h"
#include "platform/ui/ui_fixture.h"
#include "platform/ui/widgets/image.h"

namespace kx::ui::testing {
namespace {

class SettleTest : public UiTest {
 protected:
  // The name given here comes back in the paths that MovingParts reports, such as Canvas/Popup.
  Element* Layer(const char* name) { return Box(root(), name, {0, 0}, {100, 100})->element(); }
  log::LogCapture logs;
};

TEST_F(SettleTest, AFadeInIsWaitedForToItsEnd) {
  TemplateLibrary library({std::string(KX_BINARY_DIR) + "/assets"});
  std::string error;
  Element* layer = Layer("Popup");
  auto* animator = layer->AddComponent<Animator>();
  animator->SetController(library.LoadController("fade", error));
  ASSERT_TRUE(animator->isInitialized()) << error;
  EXPECT_TRUE(MovingParts(root()).empty()) << "idle, nothing asked";
  animator->SetBool("FadeIn", true);
  // No frame has run since SetBool, so the animator is still in its idle state. If the due
  // transition did not count, the wait below could end before the fade had begun.
  EXPECT_EQ(MovingParts(root()), std::vector<std::string>{"Animator on Canvas/Popup in state Fade_Idle"})
      << "a transition that is due counts as moving";

  EXPECT_TRUE(StepUntilSettled(driver, root(), "popup"));
  EXPECT_TRUE(animator->IsInState("Fade_Visible"));
  EXPECT_EQ(layer->GetComponent<CanvasGroup>()->alpha, 1);
  EXPECT_FALSE(logs.Contains("still animating"));
}

TEST_F(SettleTest, TweensAndTintFadesAreWaitedForButNotOnHiddenOwners) {
  auto* image = Layer("Tinted")->AddComponent<Image>();
  image->CrossFadeColor(Color(0.5f, 0.5f, 0.5f, 1), 0.4f, false);
  Element* moved = Layer("Moved");
  Tween::AnchoredPositionX(RectOf(moved), 300, 0.5f);
  Element* hidden = Layer("Hidden");
  // This tween needs 30 s, but its owner is switched off in the next line. It is therefore missing
  // from the list, which says 1 tween and not 2, and it does not hold up the wait.
  Tween::AnchoredPositionX(RectOf(hidden), 300, 30);
  hidden->SetActive(false);
  EXPECT_EQ(MovingParts(root()), (std::vector<std::string>{"1 tween", "tint fade of Canvas/Tinted"}));

  EXPECT_TRUE(StepUntilSettled(driver, root(), "tweens"));
  // Both end values are reached, so the wait lasted for the 0.5 s tween as well as the 0.4 s tint
  // fade.
  EXPECT_FLOAT_EQ(RectOf(moved)->anchoredPosition().x, 300);
  EXPECT_FLOAT_EQ(image->tint().r, 0.5f);
}

TEST_F(SettleTest, WhatNeverSettlesIsPicturedAtTheBoundAndNamed) {
  Element* slow = Layer("Slow");
  Tween::AnchoredPositionX(RectOf(slow), 300, 60);
  SettleLimits limits;
  // A 60 s tween cannot end within 1 s, so the wait has to give up and return false. The check on
  // elapsed time allows 1.5 s, which leaves room for the frames that run past the bound.
  limits.maxSeconds = 1;
  const double before = Time::time();
  EXPECT_FALSE(StepUntilSettled(driver, root(), "slow page", limits));
  EXPECT_LT(Time::time() - before, 1.5);
  EXPECT_TRUE(logs.Contains("[Gallery] slow page - still animating after 1 s, pictured as it is: 1 tween"));
}

}  // namespace
}  // namespace kx::ui::testing
