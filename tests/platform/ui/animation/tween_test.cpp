/*
 * Runs tweens on a knob and checks their values, their completion and what ends them early. A
 * tween is created with its owner, takes its first step in the next frame, and is followed through
 * its handle, the animated property and Tween::ActiveCount(). Time comes from the driver, so spans
 * are chosen to fall inside or just past a tween's length.
 */
#include <gtest/gtest.h>

#include "platform/engine/time.h"
#include "platform/ui/ui_fixture.h"

namespace kx::ui::testing {
namespace {

class TweenTest : public UiTest {
 protected:
  TweenTest() { knob = Box(root(), "Knob", {0, 0}, {50, 50}); }
  RectTransform* knob;
};

TEST_F(TweenTest, SpringBackReachesItsEndAndCompletes) {
  knob->SetAnchoredPosition({449, 0});
  int completed = 0;
  std::vector<float> steps;
  // The setter holds a weak reference and tests it, so it does not rely on the knob still existing
  // when it is called.
  WeakRef<RectTransform> ref(knob);
  TweenHandle tween = Tween::To(knob, 449.0f, 25.0f, 0.2f, [&steps, ref](float x) {
                        steps.push_back(x);
                        if (ref) ref->SetAnchoredPositionX(std::trunc(x));
                      }).OnComplete([&] { ++completed; });
  EXPECT_TRUE(steps.empty()) << "the first step is in the next frame";
  driver.StepSeconds(0.1);
  EXPECT_TRUE(tween.active());
  EXPECT_GT(knob->anchoredPosition().x, 25);
  EXPECT_LT(knob->anchoredPosition().x, 449);
  // 0.25 s in total, past the 0.2 s length. The last step must deliver exactly 25, which
  // truncation then leaves unchanged.
  driver.StepSeconds(0.15);
  EXPECT_FALSE(tween.active());
  EXPECT_EQ(knob->anchoredPosition().x, 25);
  EXPECT_EQ(steps.back(), 25.0f);
  EXPECT_EQ(completed, 1);
  // Steps went down steadily (linear).
  for (size_t i = 1; i < steps.size(); ++i) EXPECT_LT(steps[i], steps[i - 1]);
}

TEST_F(TweenTest, EasingDelayAndUnscaledTime) {
  Time::SetTimeScale(0);
  TweenHandle scaled = Tween::AnchoredPositionX(knob, 100, 0.5f);
  driver.StepSeconds(0.6);
  EXPECT_EQ(knob->anchoredPosition().x, 0) << "scaled time stood still";
  // Otherwise two tweens would be active on the same property.
  scaled.Cancel();
  Tween::AnchoredPositionX(knob, 100, 0.5f).SetUnscaled().SetEase(Ease::OutQuad).SetDelay(0.2f);
  driver.StepSeconds(0.15);
  EXPECT_EQ(knob->anchoredPosition().x, 0) << "still in the delay";
  // 0.45 s less the 0.2 s delay is 0.25 s, half the tween. Ease-out quad gives 0.75 there, so x is
  // about 75 against 50 for linear.
  driver.StepSeconds(0.3);
  const float x = knob->anchoredPosition().x;
  EXPECT_GT(x, 60) << "ease-out is ahead of linear halfway";
  driver.StepSeconds(0.3);
  EXPECT_EQ(knob->anchoredPosition().x, 100);
  // The scale is shared by the whole process; left at 0 it would stop scaled tweens in later
  // tests.
  Time::SetTimeScale(1);
}

TEST_F(TweenTest, CancelAndOwnersEndTweens) {
  int completed = 0;
  TweenHandle a = Tween::Scale(knob, {2, 2}, 1).OnComplete([&] { ++completed; });
  driver.StepSeconds(0.2);
  a.Cancel();
  const Vector2 where = knob->localScale();
  driver.StepSeconds(1);
  EXPECT_EQ(knob->localScale(), where);
  EXPECT_EQ(completed, 0);

  // Hidden owners wait; destroyed ones end without completing.
  auto* group = knob->element()->AddComponent<CanvasGroup>();
  TweenHandle b = Tween::Alpha(group, 0, 0.5f).OnComplete([&] { ++completed; });
  knob->element()->SetActive(false);
  // Twice the tween's length passes while hidden, yet none of it counts.
  driver.StepSeconds(1);
  EXPECT_EQ(group->alpha, 1);
  knob->element()->SetActive(true);
  driver.StepSeconds(0.25);
  EXPECT_GT(group->alpha, 0);
  EXPECT_LT(group->alpha, 1);
  EXPECT_EQ(Tween::ActiveCount(), 1u);
  Element::Destroy(knob->element());
  driver.StepSeconds(1);
  EXPECT_FALSE(b.active());
  EXPECT_EQ(completed, 0);
  EXPECT_EQ(Tween::ActiveCount(), 0u);
}

TEST_F(TweenTest, ColourTweenAndCancelAll) {
  auto* image = knob->element()->AddComponent<Image>();
  image->SetColor(Color(0, 0, 0));
  Tween::ColorOf(image, Color(1, 1, 1), 0.1f);
  // At 10 s this one is still running when CancelAll is called, while the 0.1 s colour tween has
  // finished.
  Tween::AnchoredPosition(knob, {10, 10}, 10);
  driver.StepSeconds(0.2);
  EXPECT_EQ(image->color(), Color(1, 1, 1));
  Tween::CancelAll(knob);
  EXPECT_EQ(Tween::ActiveCount(), 0u);
}

}  // namespace
}  // namespace kx::ui::testing
