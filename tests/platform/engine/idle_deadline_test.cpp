/*
 * Checks how the engine works out how long it may sleep before the next frame has to run.
 * SecondsToNextFrame gives 0 while work is due, a number of seconds while something is timed, and
 * infinity while nothing needs a frame; the small components below each produce one of these
 * answers. The headless tests step frames by hand and read the answer in between. The last two
 * tests run a RealTimeDriver that really sleeps and has to be ended from a second thread or by a
 * quit.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

#include "platform/engine/component.h"
#include "platform/engine/element.h"
#include "platform/engine/engine.h"
#include "platform/engine/frame_wake.h"
#include "platform/engine/headless_driver.h"
#include "platform/engine/real_time_driver.h"
#include "platform/engine/time.h"

namespace kx {
namespace {

// Infinity equals itself, so EXPECT_EQ can compare it exactly, and it leaves the other operand
// unchanged in std::min.
constexpr double kNever = std::numeric_limits<double>::infinity();

class Plain : public Component {};

// Overriding Update is enough to ask for every frame, even though the body is empty.
class Ticking : public Component {
 protected:
  void Update() override {}
};

class Hinting : public Component {
 public:
  // Read again at each query, so a test can change it and see the new answer without stepping a
  // frame.
  double seconds = kNever;
  double IdleSeconds() const override { return seconds; }

 protected:
  void Update() override {}
};

class Waiting : public Component {
 public:
  Routine Seconds(double s) { co_await WaitSeconds(s); }
  Routine RealSeconds(double s) { co_await WaitRealSeconds(s); }
  Routine NextFrame() { co_await WaitFrame(); }
  // Only the pointer is kept in the routine, so the flag has to outlive the wait.
  Routine Woken(const std::atomic<bool>* flag) {
    co_await WaitUntilWoken([flag] { return flag->load(); });
    ++resumed;
  }
  int resumed = 0;
};

TEST(IdleDeadlineTest, ComponentsOnlyHoldFramesWhenTheyUpdate) {
  Engine engine;
  HeadlessDriver driver(engine);
  Element* e = engine.CreateElement("host");
  e->AddComponent<Plain>();
  EXPECT_EQ(engine.SecondsToNextFrame(), 0) << "a start is pending";
  driver.Step();
  EXPECT_EQ(engine.SecondsToNextFrame(), kNever);

  Ticking* ticking = e->AddComponent<Ticking>();
  driver.Step();
  EXPECT_EQ(engine.SecondsToNextFrame(), 0) << "an Update of its own: every frame";
  ticking->SetEnabled(false);
  EXPECT_EQ(engine.SecondsToNextFrame(), kNever);

  Hinting* hinting = e->AddComponent<Hinting>();
  driver.Step();
  EXPECT_EQ(engine.SecondsToNextFrame(), kNever);
  // NaN > 0 is false, so NaN is expected to give 0 just like 0.0 and -1.0, while 2.5 comes back as
  // 2.5. A hint that makes no sense thus costs a frame instead of a missed deadline.
  for (double s : {2.5, 0.0, -1.0, std::nan("")}) {
    hinting->seconds = s;
    EXPECT_EQ(engine.SecondsToNextFrame(), s > 0 ? s : 0) << s;
  }
  Element::Destroy(e);
  EXPECT_EQ(engine.SecondsToNextFrame(), 0) << "a destruction is pending";
}

TEST(IdleDeadlineTest, WorkOutsideTheComponentsReportsThroughTheIdleQuery) {
  Engine engine;
  HeadlessDriver driver(engine);
  driver.Step();
  double needs = kNever;
  // Lowers the value instead of overwriting it, so a shorter deadline already found is kept. With
  // needs at infinity the handler changes nothing.
  Subscription query = engine.OnIdleQuery.Subscribe([&needs](double* seconds) { *seconds = std::min(*seconds, needs); });
  EXPECT_EQ(engine.SecondsToNextFrame(), kNever);
  needs = 0.5;
  EXPECT_EQ(engine.SecondsToNextFrame(), 0.5);
  needs = 0;
  EXPECT_EQ(engine.SecondsToNextFrame(), 0);
  // ASSERT stops the test here if the list is empty, as the next line reads its first entry.
  ASSERT_EQ(engine.FrameDemands().size(), 1u);
  EXPECT_NE(engine.FrameDemands()[0].find("OnIdleQuery"), std::string::npos);
  // needs is still 0, so infinity afterwards shows that the handler is no longer called.
  query.Reset();
  EXPECT_EQ(engine.SecondsToNextFrame(), kNever);
}

TEST(IdleDeadlineTest, RoutinesReportTheirWakeTime) {
  Engine engine;
  HeadlessDriver driver(engine);
  Waiting* w = engine.CreateElement("host")->AddComponent<Waiting>();
  driver.Step();
  w->StartRoutine(w->Seconds(2));
  w->StartRoutine(w->RealSeconds(3));
  // The nearest of the two deadlines counts: 2 s scaled against 3 s real.
  EXPECT_NEAR(engine.SecondsToNextFrame(), 2, 1e-9);
  Time::SetTimeScale(0.5);
  EXPECT_NEAR(engine.SecondsToNextFrame(), 3, 1e-9) << "scaled 2 s at half speed is 4 s of real time";
  Time::SetTimeScale(0);
  // With the clock stopped the scaled wait can never run out, so only the real one is left.
  EXPECT_NEAR(engine.SecondsToNextFrame(), 3, 1e-9);
  Time::SetTimeScale(1);
  w->StartRoutine(w->NextFrame());
  EXPECT_EQ(engine.SecondsToNextFrame(), 0);
}

TEST(IdleDeadlineTest, AWaitForAnotherThreadSleepsUntilItsConditionHolds) {
  Engine engine;
  HeadlessDriver driver(engine);
  Waiting* w = engine.CreateElement("host")->AddComponent<Waiting>();
  driver.Step();
  std::atomic<bool> done{false};
  w->StartRoutine(w->Woken(&done));
  EXPECT_EQ(engine.SecondsToNextFrame(), kNever) << "the other thread wakes the loop when it is done";
  driver.Step();
  EXPECT_EQ(w->resumed, 0);
  // Done before any wake-up could be waited for: the condition itself asks
  // for the frame.
  done.store(true);
  EXPECT_EQ(engine.SecondsToNextFrame(), 0);
  driver.Step();
  EXPECT_EQ(w->resumed, 1);
  EXPECT_EQ(engine.SecondsToNextFrame(), kNever);
}

TEST(IdleDeadlineTest, TimeSkippedIdleKeepsWaitsOnTime) {
  Engine engine;
  HeadlessDriver driver(engine);
  Waiting* w = engine.CreateElement("host")->AddComponent<Waiting>();
  driver.Step();
  RoutineHandle h = w->StartRoutine(w->Seconds(2));
  // This is 2, as no time passes between the start of the wait and the query.
  const double idle = engine.SecondsToNextFrame();
  // A long sleep is not a stall: the clock moves on uncapped, and the
  // frame that follows resumes the routine.
  engine.AdvanceIdle(idle - 1.0 / 60);
  // The first step put the clock at 1/60, and the skip adds 2 - 1/60, which makes 2. The wait is
  // due at 2 + 1/60, so exactly one more frame reaches it.
  EXPECT_NEAR(Time::time(), 1.0 / 60 + idle - 1.0 / 60, 1e-9);
  driver.Step();
  EXPECT_EQ(engine.SecondsToNextFrame(), kNever);
  EXPECT_FALSE(h.running());
}

// Quits at the first frame after another thread raised its flag; idle until
// then, so only a wake-up can bring that frame. What it sees stays with the
// test, as the quit destroys it.
class Mailbox : public Component {
 public:
  // Both pointers are used without a null check, so they must be set before the first frame or
  // idle query.
  std::atomic<bool>* posted = nullptr;
  int* frames = nullptr;
  double IdleSeconds() const override { return posted->load() ? 0 : kNever; }

 protected:
  void Update() override {
    // Counted before the quit, so the last frame is included.
    ++*frames;
    if (posted->load()) engine().Quit();
  }
};

// Notes the scaled time 0.2 s after its start.
class Timer : public Component {
 public:
  double* firedAt = nullptr;

 protected:
  void Start() override { StartRoutine(Fire()); }
  Routine Fire() {
    co_await WaitSeconds(0.2);
    *firedAt = Time::time();
  }
};

TEST(IdleDeadlineTest, RealTimeDriverSleepsUntilWokenOrDue) {
  Engine engine;
  std::atomic<bool> posted{false};
  int frames = 0;
  // Stays below 0.2 if the timer never fires, which makes the check at the end fail.
  double firedAt = -1;
  Mailbox* box = engine.CreateElement("box")->AddComponent<Mailbox>();
  box->posted = &posted;
  box->frames = &frames;
  engine.CreateElement("timer")->AddComponent<Timer>()->firedAt = &firedAt;
  RealTimeDriver driver(engine);
  driver.idleSleep = true;
  // Longer than any test may take: without the wake-up the run would hang.
  driver.maxIdleSeconds = 600;
  // The flag is stored before the wake-up, so the frame it brings finds the flag set. The 400 ms
  // leave room for the 0.2 s timer to fire first.
  std::thread poster([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    posted.store(true);
    WakeFrameThread();
  });
  const auto start = std::chrono::steady_clock::now();
  driver.Run();
  poster.join();
  const double ran = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_GE(firedAt, 0.2) << "the timer's wait ran out during an idle sleep";
  EXPECT_LT(ran, 60) << "the wake-up ended the idle wait";
  // A frame at the start, the timer's, the mailbox's, and a few around them;
  // at 60 frames a second the 0.4 s would have been about 24.
  EXPECT_LT(frames, 12);
  EXPECT_GT(driver.idleWaits(), 0);
}

TEST(IdleDeadlineTest, StopEndsAnIdleWait) {
  Engine engine;
  // Plain asks for no frames, so apart from the 600 s limit only Stop can end the wait.
  engine.CreateElement("idle")->AddComponent<Plain>();
  RealTimeDriver driver(engine);
  driver.idleSleep = true;
  driver.maxIdleSeconds = 600;
  // The delay gives Run time to get into its idle wait before Stop is called.
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    driver.Stop();
  });
  const auto start = std::chrono::steady_clock::now();
  driver.Run();
  stopper.join();
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 60);
}

}  // namespace
}  // namespace kx
