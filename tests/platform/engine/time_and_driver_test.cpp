/*
 * Checks how engine time advances and how the two drivers run frames. A test builds an Engine, and
 * the static Time and Application calls then read and change that engine's state until it is
 * destroyed. HeadlessDriver steps a virtual clock by the target frame length, while RealTimeDriver
 * runs on the calling thread until the engine quits or another thread stops it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/engine/application.h"
#include "platform/engine/element.h"
#include "platform/engine/engine.h"
#include "platform/engine/headless_driver.h"
#include "platform/engine/real_time_driver.h"
#include "platform/engine/recorder.h"
#include "platform/engine/time.h"

namespace kx {
namespace {

TEST(EngineTimeTest, HeadlessClockIsVirtualAndDeterministic) {
  Engine engine;
  HeadlessDriver driver(engine);
  EXPECT_EQ(Time::frameCount(), 0);
  EXPECT_EQ(Time::targetFrameRate(), 60);
  // At the default 60 frames a second, one virtual second is 60 steps of 1/60 s, whatever the wall
  // clock does.
  ASSERT_TRUE(driver.StepSeconds(1.0));
  EXPECT_EQ(Time::frameCount(), 60);
  EXPECT_DOUBLE_EQ(Time::deltaTime(), 1.0 / 60);
  EXPECT_NEAR(Time::time(), 1.0, 1e-9);
  EXPECT_NEAR(Time::realtimeSinceStartup(), 1.0, 1e-9);

  Time::SetTimeScale(0.5);
  driver.Step();
  // The scale touches deltaTime only: 0.5 * 1/60, while the unscaled step stays 1/60.
  EXPECT_DOUBLE_EQ(Time::deltaTime(), 0.5 / 60);
  EXPECT_DOUBLE_EQ(Time::unscaledDeltaTime(), 1.0 / 60);

  Time::SetTargetFrameRate(30);
  Time::SetTimeScale(1);
  // The counter is not reset and already stands at 61 here, so the new rate is checked by the
  // difference: one second at 30 gives 30 frames.
  int64_t before = Time::frameCount();
  driver.StepSeconds(1.0);
  EXPECT_EQ(Time::frameCount() - before, 30);
}

TEST(EngineTimeTest, ALongFrameIsCappedInScaledTimeOnly) {
  Engine engine;
  engine.Frame(5.0);
  // A frame of 5 s is cut to 1/3 s of scaled time, yet the unscaled and real clocks keep all 5.
  EXPECT_DOUBLE_EQ(Time::deltaTime(), 1.0 / 3.0);
  EXPECT_DOUBLE_EQ(Time::unscaledDeltaTime(), 5.0);
  EXPECT_DOUBLE_EQ(Time::realtimeSinceStartup(), 5.0);
  engine.Frame(-1);  // nonsense from a driver counts as no time
  EXPECT_DOUBLE_EQ(Time::unscaledDeltaTime(), 0.0);
  // The negative frame adds no time but is still counted as a frame.
  EXPECT_EQ(Time::frameCount(), 2);
}

TEST(EngineTimeTest, WithoutAnEngineTimeReadsZero) {
  EXPECT_EQ(Engine::Current(), nullptr);
  EXPECT_EQ(Time::frameCount(), 0);
  EXPECT_EQ(Time::deltaTime(), 0);
  Time::SetTimeScale(3);  // ignored
  // Without an engine the scale reads 0, not the usual 1, and the setter leaves nothing behind.
  EXPECT_EQ(Time::timeScale(), 0);
}

TEST(EngineTimeTest, ApplicationFactsComeFromTheBuildAndAreSettable) {
  Engine engine;
  Application& app = Application::Current();
  EXPECT_EQ(&app, &engine.application());
  EXPECT_FALSE(app.version.empty());
  EXPECT_FALSE(app.operatingSystem.empty());
  app.neverSleep = true;
  app.allowedOrientations.landscapeLeft = true;
  EXPECT_TRUE(Application::Current().neverSleep);
  EXPECT_TRUE(Application::Current().allowedOrientations.landscapeLeft);
}

TEST(EngineDriverTest, RunUntilStepsUntilAnotherThreadIsDone) {
  Engine engine;
  HeadlessDriver driver(engine);
  std::atomic<bool> done{false};
  std::thread worker([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    done.store(true);
  });
  // The limit only matters if the worker never finishes; the condition is polled between frames,
  // so the flag must be atomic.
  EXPECT_TRUE(driver.RunUntil([&] { return done.load(); }, 30.0));
  worker.join();
  EXPECT_GT(Time::frameCount(), 0);

  int64_t before = Time::frameCount();
  EXPECT_FALSE(driver.RunUntil([] { return false; }, 0.05));
  EXPECT_GT(Time::frameCount(), before);
  // A condition that already holds succeeds even with a limit of 0.
  EXPECT_TRUE(driver.RunUntil([] { return true; }, 0));
}

TEST(EngineDriverTest, RunUntilReturnsWhenTheEngineQuits) {
  Engine engine;
  HeadlessDriver driver(engine);
  testing::Journal journal;
  auto* r = engine.CreateElement("quitter")->AddComponent<testing::Recorder>(&journal, "q");
  r->onUpdate = [](testing::Recorder& self) { self.engine().Quit(); };
  // The result tells whether the condition was met, so a quit gives false well before the limit.
  EXPECT_FALSE(driver.RunUntil([] { return false; }, 30.0));
  EXPECT_TRUE(engine.hasQuit());
  EXPECT_FALSE(driver.Step());
}

TEST(EngineDriverTest, RealTimeDriverRunsUntilQuit) {
  Engine engine;
  Time::SetTargetFrameRate(200);
  testing::Journal journal;
  auto* r = engine.CreateElement("quitter")->AddComponent<testing::Recorder>(&journal, "q");
  int frames = 0;
  r->onUpdate = [&](testing::Recorder& self) {
    // Quitting on the fifth update must prevent a sixth, which the exact count below proves.
    if (++frames == 5) self.engine().Quit();
  };
  RealTimeDriver driver(engine);
  driver.Run();
  EXPECT_EQ(frames, 5);
  EXPECT_GT(Time::realtimeSinceStartup(), 0.0);
}

TEST(EngineDriverTest, RealTimeDriverStopsFromAnotherThread) {
  Engine engine;
  RealTimeDriver driver(engine);
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    driver.Stop();
  });
  driver.Run();
  stopper.join();
  // Stop ends Run without quitting the engine, so the two ways out stay distinguishable.
  EXPECT_FALSE(engine.hasQuit());
  EXPECT_GT(Time::frameCount(), 0);
}

}  // namespace
}  // namespace kx
