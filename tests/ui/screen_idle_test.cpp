// The screen manager on the app's own layouts under a frame loop that sleeps
// while nothing is due: still screens let it sleep, transitions and popup
// fades run every frame, and timed popups leave on time.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "platform/ui/sleeping_loop.h"
#include "ui_manager_fixture.h"

namespace kx::testing {
namespace {

// SecondsToNextFrame() returns this when no frame is due at all, as opposed to 0 for a frame due
// now.
constexpr double kNever = std::numeric_limits<double>::infinity();

class ScreenIdleTest : public UiManagerTest {
 protected:
  void SetUp() override {
    Make();
    // The console session keeps its own timers; these screens need none.
    session->element()->SetActive(false);
    // One second lets the landing finish its start-up, so that each test begins from a loop with
    // nothing due. The session exists only after Make(), hence the order above.
    Seconds(1);
  }
  std::vector<std::string> Demands() { return engine.FrameDemands(); }
  // Returns the number of frames run in that span. A busy loop runs 60 a second, so a low count
  // proves that the loop slept.
  int Sleeping(double seconds) { return ui::testing::RunSleeping(engine, driver, seconds); }
  ui::Animator* Overlay() { return manager->transitionManager()->overlay.Get(); }
};

TEST_F(ScreenIdleTest, StillLandingAsksForNoFrame) {
  EXPECT_EQ(Demands(), std::vector<std::string>{});
  // A busy loop would run about 300 frames in five seconds.
  EXPECT_LE(Sleeping(5), 6);
  EXPECT_EQ(Demands(), std::vector<std::string>{});
}

TEST_F(ScreenIdleTest, TransitionRunsEveryFrameSwapsAndSleepsAgain) {
  // Held weakly, because the swap destroys the landing and the reference must then read as empty.
  WeakRef<UiScreen> landing = manager->CurrentUiScreen();
  UiScreen* next = PlainScreen("Next");
  manager->DisplayUIScreen(next);
  EXPECT_FALSE(Demands().empty());
  // Cover (0.3 s), swap, reveal (0.3 s): about 36 frames, none skipped.
  const int frames = Sleeping(1.5);
  EXPECT_GE(frames, 36);
  // Staying awake for the whole 1.5 s would give about 90 frames.
  EXPECT_LT(frames, 60) << "asleep once the overlay is gone";
  EXPECT_FALSE(landing);
  EXPECT_EQ(manager->CurrentUiScreen(), next);
  EXPECT_TRUE(Overlay()->IsInState("Transition_Idle"));
  EXPECT_EQ(Demands(), std::vector<std::string>{});
}

TEST_F(ScreenIdleTest, CoveredWaitKeepsItsStripePulsing) {
  manager->PrepareScreenTransition();
  // Two seconds at full rate are 120 frames; 115 leaves a little slack.
  EXPECT_GE(Sleeping(2), 115) << "the waiting overlay is animated";
  EXPECT_TRUE(Overlay()->IsInState("Transition_Wait"));
  manager->UndisplayTransition();
  Sleeping(0.5);
  EXPECT_EQ(Demands(), std::vector<std::string>{});
}

TEST_F(ScreenIdleTest, TimedPopupFadesInSleepsAndLeavesOnTime) {
  UiLayer* layer = manager->appPopupLayer();
  WeakRef<UiScreen> popup = PlainScreen("Timed");
  manager->DisplayAppPopupScreen(popup.Get(), 5);
  const int fadeIn = Sleeping(0.4);
  EXPECT_GE(fadeIn, 16) << "the 0.25 s fade runs every frame";
  EXPECT_TRUE(Fade(layer)->IsInState("Fade_Visible"));
  EXPECT_EQ(Demands(), std::vector<std::string>{}) << "a shown popup waits for its timeout asleep";
  // Of the 5 s timeout 0.4 s have passed, so about 4.6 s remain. The popup's deadline is now the
  // only thing that wakes the loop.
  const double deadline = engine.SecondsToNextFrame();
  EXPECT_GT(deadline, 4.4);
  EXPECT_LT(deadline, 4.8);

  // This stops at about 4.9 s, just short of the timeout; the next half second crosses it.
  EXPECT_LE(Sleeping(4.5), 10);
  EXPECT_TRUE(popup) << "not before its time";
  Sleeping(0.5);
  EXPECT_FALSE(popup) << "the time slept counts towards the timeout";
  Sleeping(0.5);
  EXPECT_TRUE(Fade(layer)->IsInState("Fade_Idle"));
  EXPECT_EQ(Demands(), std::vector<std::string>{});
}

TEST_F(ScreenIdleTest, UntimedPopupAndBackKey) {
  int backClicks = 0;
  WeakRef<UiScreen> popup = PlainScreen("Shown", &backClicks, true);
  manager->DisplayAppPopupScreen(popup.Get());
  Sleeping(0.5);
  // Without a duration there is no timeout to wake for, so the loop could sleep forever.
  EXPECT_EQ(engine.SecondsToNextFrame(), kNever);
  ui::BackKey::Press();
  EXPECT_EQ(engine.SecondsToNextFrame(), 0) << "a back press waits for the manager's next frame";
  Sleeping(0.1);
  EXPECT_EQ(backClicks, 1);
}

}  // namespace
}  // namespace kx::testing
