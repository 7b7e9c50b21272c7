// The in-game header's link light and the session's link reports, with the
// real session against the console emulator and a heartbeat every 50 ms.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "console_screens/console_screens_fixture.h"
#include "console_screens/header/header_in_game.h"
#include "network/motion/accelerometer_handler.h"
#include "platform/sensors/accelerometer.h"
#include "platform/sensors/synthetic_dancer.h"

namespace kx::testing {
namespace {

constexpr char kPad[] = R"({"step": "send", "message": {"__class": "KX_PhoneUiSetupData", "isPopup": false,
    "setupData": {"__class": "KX_PhoneUiData", "navigationBar": [], "shortcuts": []}}})";

struct Report {
  LinkQuality quality;
  std::optional<double> roundTripMs;
  double batchesPerSecond;
};

class LinkLightTest : public ConsoleScreensTest {
 protected:
  LinkLightTest()
      : ConsoleScreensTest([](ConsoleNetworkManager::Settings& s) {
          s.connection.heartbeatPeriod = std::chrono::milliseconds(50);
          // The connection itself stays up while its pings go unanswered.
          s.connection.waitTime = std::chrono::seconds(30);
          s.link.lostAfterSeconds = 0.3;
          s.link.reportSeconds = 1;
        }) {
    platform::SyntheticDancerSettings dancer;
    dancer.sampleRateHz = 100;
    platform::SetAccelerometer(std::make_shared<platform::SyntheticDancer>(dancer));
    session->element()->AddComponent<AccelerometerHandler>();
    reports_ = session->OnLinkQuality.Subscribe(
        [this](LinkQuality q, std::optional<double> rtt, double rate) { reports.push_back({q, rtt, rate}); });
  }
  ~LinkLightTest() override { platform::SetAccelerometer(nullptr); }

  std::string Scenario(const std::string& steps) {
    return R"({"name": "link", "console": {"kxVersion": "kx2022"}, "steps": [{"step": "handshake"}, )" +
           std::string(kPad) + steps + "]}";
  }
  HeaderInGame* Header() const {
    Element* e = Find("HeaderInGame");
    return e ? e->GetComponent<HeaderInGame>() : nullptr;
  }
  std::optional<LinkQuality> Light() const {
    HeaderInGame* header = Header();
    return header ? header->shownLinkQuality() : std::nullopt;
  }
  // Exactly one of the three pictures is up.
  void ExpectOnePicture(LinkQuality quality) {
    HeaderInGame* header = Header();
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->linkGood->activeSelf(), quality == LinkQuality::Good);
    EXPECT_EQ(header->linkWeak->activeSelf(), quality == LinkQuality::Weak);
    EXPECT_EQ(header->linkLost->activeSelf(), quality == LinkQuality::Lost);
  }

  std::vector<Report> reports;
  Subscription reports_;
};

TEST_F(LinkLightTest, ReportsCarryTheRoundTripAndTheBatchRateWhileMotionStreams) {
  Connect(Scenario(R"(, {"step": "motionStart"}, {"step": "wait", "seconds": 60})"));
  // Two reports with an answered heartbeat in each span; the first may come
  // before any answer.
  ASSERT_TRUE(Until([&] { return reports.size() >= 3 && reports.back().roundTripMs; }));
  const Report& last = reports.back();
  EXPECT_EQ(last.quality, LinkQuality::Good);
  EXPECT_GE(*last.roundTripMs, 0.0);
  EXPECT_LT(*last.roundTripMs, 250.0);
  // About every 50 ms of the frame clock, a frame's worth at most later.
  EXPECT_GT(last.batchesPerSecond, 8.0);
  EXPECT_LT(last.batchesPerSecond, 25.0);
  EXPECT_EQ(Light(), LinkQuality::Good);
  ExpectOnePicture(LinkQuality::Good);
}

TEST_F(LinkLightTest, AConsoleThatStopsAnsweringHeartbeatsTurnsTheLightToLost) {
  Connect(Scenario(R"(, {"step": "wait", "seconds": 1}, {"step": "stopPong"}, {"step": "waitClose", "timeout": 60})"));
  ASSERT_TRUE(Until([&] { return Light() == LinkQuality::Good && session->linkRoundTripMs(); }));
  ASSERT_TRUE(Until([&] { return Light() == LinkQuality::Lost; }));
  // Still connected: the light tells before the heartbeat gives up.
  EXPECT_EQ(session->connectionState(), ConnectionState::Connected);
  ExpectOnePicture(LinkQuality::Lost);
  ASSERT_TRUE(Until([&] { return !reports.empty() && reports.back().quality == LinkQuality::Lost; }));
}

TEST_F(LinkLightTest, WithoutAConnectionTheHeaderShowsNoLight) {
  MakeManager();
  // The builder's header, as the gallery shows it with no console.
  HeaderInGame* header = builder.AddInGameHeader(canvas->element(), false, false);
  ASSERT_NE(header, nullptr);
  Frames(1);
  EXPECT_EQ(header->shownLinkQuality(), std::nullopt);
  EXPECT_FALSE(header->linkGood->activeSelf() || header->linkWeak->activeSelf() || header->linkLost->activeSelf());
}

}  // namespace
}  // namespace kx::testing
