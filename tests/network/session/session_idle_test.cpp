// When the console session lets the frame loop sleep: to its connect limit,
// its next link report or verdict, and never past an event the connection
// queued.
#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <thread>

#include "testing/counting_waker.h"
#include "network/session/session_test_support.h"
#include "platform/engine/time.h"

namespace kx {
namespace {

constexpr double kNever = std::numeric_limits<double>::infinity();
constexpr double kFrame = 1.0 / 60;

class SessionIdleTest : public testing::SessionTest {
 protected:
  // Sleeps as the real-time driver does: the clock moves on by the idle
  // time (a sleep ends a little late, never early), and the frame that
  // follows is one frame long.
  void SleepThroughIdle() {
    const double idle = session().IdleSeconds();
    ASSERT_TRUE(idle > kFrame && idle < kNever) << idle;
    engine_->AdvanceIdle(idle - kFrame + 1e-6);
    Step();
  }
};

TEST_F(SessionIdleTest, WithoutAConnectionNothingIsDue) { EXPECT_EQ(session().IdleSeconds(), kNever); }

TEST_F(SessionIdleTest, TheConnectLimitIsTheDeadlineAtEveryTimeScale) {
  struct Case {
    double scale;
    double expected;
  } cases[] = {{1, 15 - kFrame}, {0.5, (15 - kFrame) / 0.5}, {2, (15 - kFrame) / 2}, {0, kNever}};
  Connect();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scale);
    Time::SetTimeScale(c.scale);
    if (c.expected == kNever) {
      EXPECT_EQ(session().IdleSeconds(), kNever);
    } else {
      EXPECT_NEAR(session().IdleSeconds(), c.expected, 1e-6);
    }
  }
  Time::SetTimeScale(1);
}

// Summing frame durations would leave the time slept out and keep the
// attempt alive long past its limit.
TEST_F(SessionIdleTest, TheConnectLimitHoldsAcrossASleep) {
  Connect();
  SleepThroughIdle();
  ASSERT_EQ(link().closeRequests.size(), 1u);
  EXPECT_EQ(session().connectionState(), ConnectionState::Disconnecting);
}

TEST_F(SessionIdleTest, AnEventFromTheConnectionsThreadWakesTheLoopAndHoldsAFrame) {
  testing::CountingWaker waker;
  Connect();
  const int before = waker.wakes();
  std::thread transport([this] { link().Open(); });
  transport.join();
  EXPECT_GT(waker.wakes(), before);
  EXPECT_EQ(session().IdleSeconds(), 0) << "the open is queued, not yet handled";
  Step();
  EXPECT_EQ(events().Count("OnConnectionOpened"), 1u);
  EXPECT_GT(session().IdleSeconds(), 1) << "back to the connect limit";
}

TEST_F(SessionIdleTest, ConnectedItSleepsToTheNextLinkReport) {
  int reports = 0;
  Subscription s = session().OnLinkQuality.Subscribe(
      [&](LinkQuality, std::optional<double>, double) { ++reports; });
  Handshake();
  const double idle = session().IdleSeconds();
  EXPECT_GT(idle, 4.9);
  EXPECT_LE(idle, 5.0) << "a report every 5 s; the heartbeat verdict is due later";
  SleepThroughIdle();
  EXPECT_EQ(reports, 1);
  EXPECT_NEAR(session().IdleSeconds(), 5.0, 1e-6) << "the next span starts with the report";
}

TEST_F(SessionIdleTest, ASilentConsoleTurnsLostAtTheWakeUp) {
  ConsoleNetworkManager::Settings settings;
  settings.connection.heartbeatPeriod = std::chrono::milliseconds(200);
  settings.link.lostAfterSeconds = 0.3;
  settings.link.reportSeconds = 1000;
  Build(settings);
  Handshake();
  ASSERT_EQ(session().linkQuality(), LinkQuality::Good);
  const double idle = session().IdleSeconds();
  EXPECT_GT(idle, 0);
  EXPECT_LE(idle, 0.5) << "the heartbeat verdict, in real time";
  std::this_thread::sleep_for(std::chrono::duration<double>(idle + 0.05));
  Step();
  EXPECT_EQ(session().linkQuality(), LinkQuality::Lost);
  EXPECT_GT(session().IdleSeconds(), 900) << "lost stays lost until an answer: only the report is left";
}

}  // namespace
}  // namespace kx
