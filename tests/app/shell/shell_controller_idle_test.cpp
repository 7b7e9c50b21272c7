// The run's controller tells the frame loop how long it may sleep: up to
// its next time (--for, the screenshot), and not at all once the run has to
// end.
#include "app/shell/shell_controller.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <limits>
#include <string>

#include "app/shell/stop_signal.h"
#include "testing/counting_waker.h"

#include "platform/engine/engine.h"
#include "platform/engine/headless_driver.h"
#include "platform/log/log.h"

namespace kx::shell {
namespace {

constexpr double kNever = std::numeric_limits<double>::infinity();

void ExpectIdle(double seconds, double expected) {
  if (expected == kNever) {
    EXPECT_EQ(seconds, kNever);
  } else {
    EXPECT_NEAR(seconds, expected, 1e-6);
  }
}

class ShellControllerIdleTest : public ::testing::Test {
 protected:
  ShellController* Make(ShellOptions options, bool withStopFlag = false) {
    options.headless = true;
    ShellController::Hooks hooks;
    hooks.takeScreenshot = [this] {
      ++screenshots;
      return true;
    };
    if (withStopFlag) hooks.stopRequested = &stop;
    hooks.exitStatus = &exitStatus;
    auto* controller = engine.CreateElement("Shell")->AddComponent<ShellController>(options, StartScene{}, std::nullopt,
                                                                                    std::move(hooks));
    driver.Step();
    return controller;
  }

  Engine engine;
  HeadlessDriver driver{engine};
  std::atomic<bool> stop{false};
  int screenshots = 0;
  // Handed over by the controller as it goes, which may be within the
  // frame that ends the run.
  int exitStatus = -1;
  log::LogCapture logs;
};

TEST_F(ShellControllerIdleTest, SleepsUpToItsNextTime) {
  struct Case {
    const char* name;
    std::optional<double> forSeconds;
    std::optional<double> screenshotAfter;
    double atStart;
    double afterOneSecond;
  };
  const Case cases[] = {
      {"nothing timed", std::nullopt, std::nullopt, kNever, kNever},
      {"--for 5", 5.0, std::nullopt, 5, 4},
      {"a screenshot after 2 s, with --for 5", 5.0, 2.0, 2, 1},
      {"a screenshot after 3 s, with --for 2", 2.0, 3.0, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShellOptions options;
    options.forSeconds = c.forSeconds;
    if (c.screenshotAfter) {
      options.screenshotFile = "unused.png";
      options.screenshotAfterSeconds = *c.screenshotAfter;
    }
    ShellController* controller = Make(options);
    ExpectIdle(controller->IdleSeconds(), c.atStart);
    driver.StepSeconds(1);
    ExpectIdle(controller->IdleSeconds(), c.afterOneSecond);
    Element::Destroy(controller->element());
    driver.Step();
  }
}

TEST_F(ShellControllerIdleTest, TheScreenshotAndTheEndComeWhenTheirTimeIsDue) {
  ShellOptions options;
  options.forSeconds = 1.5;
  options.screenshotFile = "unused.png";
  options.screenshotAfterSeconds = 0.5;
  ShellController* controller = Make(options);
  // As the sleeping loop runs: a frame only when one is asked for.
  for (int i = 0; i < 10 && !engine.hasQuit(); ++i) {
    const double idle = controller->IdleSeconds();
    if (idle > 0) engine.AdvanceIdle(idle);
    driver.Step();
  }
  EXPECT_EQ(screenshots, 1);
  EXPECT_TRUE(engine.hasQuit());
  EXPECT_TRUE(logs.Contains("the time is up"));
}

TEST_F(ShellControllerIdleTest, AStopRequestIsDueAtTheNextFrame) {
  ShellController* controller = Make({}, /*withStopFlag=*/true);
  EXPECT_EQ(controller->IdleSeconds(), kNever);
  stop.store(true);
  EXPECT_EQ(controller->IdleSeconds(), 0);
  driver.Step();
  // The run has ended, and the controller with it.
  EXPECT_TRUE(engine.hasQuit() || engine.isQuitting());
}

TEST_F(ShellControllerIdleTest, AnEndAskedForInsideAnEventIsDueAtTheNextFrame) {
  ShellController* controller = Make({});
  EXPECT_EQ(controller->IdleSeconds(), kNever);
  controller->ScriptFailed();
  EXPECT_EQ(controller->IdleSeconds(), 0);
  driver.Step();
  EXPECT_TRUE(engine.hasQuit() || engine.isQuitting());
  EXPECT_EQ(exitStatus, 3);
}

// The loop may sleep through a whole run: a stop signal must wake it.
TEST(StopSignalTest, ASignalSetsTheFlagAndWakesTheFrameThread) {
  {
    kx::testing::CountingWaker waker;
    StopSignal stop;
    EXPECT_FALSE(StopSignal::requested().load());
    const int before = kx::testing::CountingWaker::wakes();
    ASSERT_EQ(raise(SIGTERM), 0);
    EXPECT_TRUE(StopSignal::requested().load());
    EXPECT_TRUE(kx::testing::CountingWaker::WokenSince(before));
  }
  // A new run starts without the old request.
  StopSignal again;
  EXPECT_FALSE(StopSignal::requested().load());
}

}  // namespace
}  // namespace kx::shell
