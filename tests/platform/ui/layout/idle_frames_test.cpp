#include <gtest/gtest.h>

#include <limits>

#include "platform/ui/layout/layout.h"
#include "platform/ui/widgets/image.h"
#include "platform/ui/ui_fixture.h"

namespace kx::ui::testing {
namespace {

constexpr double kNever = std::numeric_limits<double>::infinity();

// A still screen lets the frame loop sleep; each kind of change below
// must hold the next frame until what it started has played out.
class IdleFramesTest : public UiTest {};

TEST_F(IdleFramesTest, AStillScreenNeedsNoFrameUntilSomethingChanges) {
  RectTransform* box = Box(root(), "Box", {0, 0}, {200, 100});
  Image* image = box->element()->AddComponent<Image>();
  box->element()->AddComponent<VerticalLayoutGroup>();
  driver.Step();
  driver.Step();
  EXPECT_EQ(engine.SecondsToNextFrame(), kNever);

  // A tint fade runs every frame, and only until it is done.
  image->CrossFadeColor(Color(1, 0, 0, 1), 0.25f);
  EXPECT_EQ(engine.SecondsToNextFrame(), 0);
  driver.StepSeconds(0.3);
  EXPECT_EQ(engine.SecondsToNextFrame(), kNever);

  // A moved box is laid out at the next frame.
  box->SetSizeDelta({300, 100});
  EXPECT_EQ(engine.SecondsToNextFrame(), 0);
  driver.Step();
  EXPECT_EQ(engine.SecondsToNextFrame(), kNever);

  // A layout group's field is looked at in its frame step, which marks the
  // layout after the canvas's pass: one more frame lays it out.
  box->element()->GetComponent<VerticalLayoutGroup>()->spacing = 12;
  EXPECT_EQ(engine.SecondsToNextFrame(), 0);
  driver.Step();
  EXPECT_EQ(engine.SecondsToNextFrame(), 0);
  driver.Step();
  EXPECT_EQ(engine.SecondsToNextFrame(), kNever);
}

}  // namespace
}  // namespace kx::ui::testing
