// The scroller on a frame loop that sleeps while nothing is due: at rest it
// asks for no frame; a finger, a snap and a free wheel run every frame and
// end where they would on a busy loop.
#include <gtest/gtest.h>

#include <limits>

#include "platform/ui/sleeping_loop.h"
#include "scroller_fixture.h"

namespace kx::ui::test {
namespace {

constexpr double kNever = std::numeric_limits<double>::infinity();
constexpr float kRowY = 1200;

class ScrollerIdleTest : public ScrollerFixture {
 protected:
  int Sleeping(double seconds) { return testing::RunSleeping(engine, driver, seconds); }
  double Idle() { return engine.SecondsToNextFrame(); }
};

TEST_F(ScrollerIdleTest, AtRestOnlyBetweenMoves) {
  Scroller* s = MakeRow();
  Fill(s, 10);
  s->FocusItem(2, 0);
  Sleeping(1);
  ASSERT_EQ(Idle(), kNever);

  // An animated focus change runs its 0.2 s every frame.
  s->SetFocusedItem(5);
  EXPECT_EQ(Idle(), 0);
  EXPECT_GE(Sleeping(0.5), 12);
  EXPECT_NEAR(s->ModelPosition(), 5, 1e-3f);
  EXPECT_EQ(Idle(), kNever);

  // A finger held still keeps frames coming; the release snaps.
  input.finger.Press({540, kRowY});
  input.finger.MoveTo({440, kRowY});
  input.finger.MoveTo({240, kRowY});
  EXPECT_EQ(Idle(), 0);
  Sleeping(0.3);
  EXPECT_EQ(Idle(), 0) << "still held";
  input.finger.Release();
  Sleeping(0.5);
  EXPECT_NEAR(s->ModelPosition(), static_cast<float>(s->FocusedItem()), 1e-3f);
  EXPECT_EQ(Idle(), kNever);

  // A view destroyed from outside is rebuilt even when nothing else moves.
  const size_t views = s->itemViews().size();
  Element::Destroy(s->itemViews().front());
  Sleeping(0.5);
  EXPECT_EQ(s->itemViews().size(), views);
  for (Element* view : s->itemViews()) EXPECT_FALSE(view->IsDestroying());
  EXPECT_EQ(Idle(), kNever);
}

TEST_F(ScrollerIdleTest, FreeWheelEndsWhereItWouldOnABusyLoop) {
  float ends[2] = {0, 0};
  for (int sleeping = 0; sleeping < 2; ++sleeping) {
    SCOPED_TRACE(sleeping ? "sleeping loop" : "busy loop");
    Scroller* s = MakeRow();
    s->Focus = FocusType::None;
    Fill(s, 40);
    s->FocusItem(0, 0);
    driver.Step();
    input.finger.Press({900, kRowY});
    for (int i = 1; i <= 11; ++i) input.finger.MoveTo({900 - 40.0f * static_cast<float>(i), kRowY});
    input.finger.Release();
    ASSERT_EQ(s->userInteraction(), UserInteractionType::FreeWheel);
    if (sleeping) {
      EXPECT_GT(Sleeping(1), 50) << "the wheel turns every frame";
      Sleeping(9);
    } else {
      driver.StepSeconds(10);
    }
    EXPECT_EQ(s->userInteraction(), UserInteractionType::None);
    EXPECT_EQ(Idle(), kNever);
    ends[sleeping] = s->ModelPosition();
    Element::Destroy(s->element());
    driver.Step();
  }
  EXPECT_GT(ends[0], 3);
  EXPECT_FLOAT_EQ(ends[1], ends[0]);
}

}  // namespace
}  // namespace kx::ui::test
