// Usage events: fields, their order, the pairing method at close and the
// time spent in a controller session.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/statistics/statistics.h"
#include "online/services/online_statistics_hooks.h"
#include "platform/log/log.h"
#include "platform/device/facility.h"
#include "platform/device/network_reachability.h"
#include "platform/storage/app_folders.h"
#include "platform/storage/player_prefs.h"
#include "testing/temp_dir.h"

namespace kx {
namespace {

using namespace std::chrono_literals;

class StatisticsTest : public ::testing::Test {
 protected:
  // The data path is set before the preferences are reset, so that those opened next belong to the
  // test's own folder. The clock reads now_, so time moves just when a test adds to it.
  void SetUp() override {
    platform::AppFolders::SetPersistentDataPath(dir_.path());
    platform::PlayerPrefs::ResetInstance();
    Statistics::ResetForTests();
    Statistics::SetClockForTests([this] { return now_; });
    subscription_ = Statistics::OnEventSent().Subscribe([this](const std::string& tag, const LightJSON::JSONPtr& e) {
      sent_.push_back({tag, e});
    });
  }
  // The subscription goes first, since its callback writes into this fixture. The statistics are
  // reset as well, because their clock callback also holds this fixture.
  void TearDown() override {
    subscription_.Reset();
    Statistics::ResetForTests();
    platform::PlayerPrefs::ResetInstance();
    platform::AppFolders::Reset();
  }
  // Searches from the newest event backwards, so a tag sent several times gives its latest event,
  // as the pairing cases below need. Null means that the tag was not sent.
  LightJSON::JSONPtr Last(const std::string& tag) const {
    for (auto it = sent_.rbegin(); it != sent_.rend(); ++it) {
      if (it->first == tag) return it->second;
    }
    return nullptr;
  }
  // Keys come in the order the event holds them, so comparing the vectors checks the order as well
  // as the set.
  static std::vector<std::string> Keys(const LightJSON::JSONPtr& e) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : e->Children()) keys.push_back(key);
    return keys;
  }

  kx::testing::TempDir dir_;
  std::chrono::system_clock::time_point now_ = std::chrono::system_clock::time_point(1000s);
  Subscription subscription_;
  std::vector<std::pair<std::string, LightJSON::JSONPtr>> sent_;
};

TEST_F(StatisticsTest, EveryEventEndsWithTheCommonHeaderInOrder) {
  platform::SimulatedNetworkReachability mobile(platform::NetworkReachability::ReachableViaCarrierDataNetwork);
  platform::ScopedFacility<platform::INetworkReachability> slot(&mobile);
  // The session number counts launches: two calls on fresh preferences give 2.
  Statistics::LaunchTrackingSession();
  Statistics::LaunchTrackingSession();  // a second run
  EXPECT_EQ(Statistics::sessionNumber(), 2);
  Statistics::NewCurrentScreen("LandingScreen");
  Statistics::ErrorEvent("You are disconnected");
  auto error = Last("error");
  ASSERT_TRUE(error);
  // The event's own field, errorId, comes first and the common header follows it.
  EXPECT_EQ(Keys(error), (std::vector<std::string>{"errorId", "sessionNb", "deviceModel", "deviceOS", "screen",
                                                   "screenNb", "connectionType", "appVersion", "country"}));
  EXPECT_EQ(error->GetFieldAsString("screen"), "LandingScreen");
  EXPECT_EQ(error->GetFieldAsNumber("screenNb"), 1);
  EXPECT_EQ(error->GetFieldAsString("connectionType"), "Mobile Data");
}

TEST_F(StatisticsTest, PairingMethodAtClose) {
  struct Case {
    const char* name;
    std::vector<std::string> methods;
    int screens;
    const char* reason;
    const char* expected;
  };
  // An automatic connection counts as such with one screen shown; a second screen turns it into
  // TutoNeeded, as does having no method. PairingCode wins even when Auto-Connect is set again
  // after it. A close for another reason reports that reason in place of the method.
  const Case cases[] = {
      {"auto with one screen", {"Auto-Connect"}, 1, "ConnectionSucceed", "Auto-Connect"},
      {"auto after two screens", {"Auto-Connect"}, 2, "ConnectionSucceed", "TutoNeeded"},
      {"code beats auto", {"Auto-Connect", "PairingCode", "Auto-Connect"}, 3, "ConnectionSucceed", "PairingCode"},
      {"nothing set", {}, 0, "ConnectionSucceed", "TutoNeeded"},
      {"closed", {"PairingCode"}, 1, "CloseButton", "CloseButton"},
  };
  for (const Case& c : cases) {
    // The cases share one process state, so each launch must clear the method and screen count of
    // the one before: otherwise "nothing set" would still report PairingCode from the case above
    // it.
    Statistics::LaunchWizardSession("PlayButton");
    for (const auto& m : c.methods) Statistics::SetWizardPairingMethod(m);
    for (int i = 0; i < c.screens; ++i) Statistics::NewWizardScreen("PressA");
    Statistics::CloseWizardSession(c.reason, std::string(c.reason) == "ConnectionSucceed");
    auto stop = Last("wizard.pairing.stop");
    ASSERT_TRUE(stop) << c.name;
    EXPECT_EQ(stop->GetFieldAsString("pairingMethod"), c.expected) << c.name;
    EXPECT_EQ(stop->GetFieldAsString("closedWizard"), c.reason) << c.name;
    EXPECT_EQ(stop->GetFieldAsString("pairingDevice"), "No Console Selected") << c.name;
    EXPECT_EQ(stop->GetFieldAsString("detectedEquipment"), "No console+ 0 Game") << c.name;
  }
}

TEST_F(StatisticsTest, TimeSpentLeavesOutPausesAndAddsUpOverRuns) {
  // An earlier total of 100 s. The session adds 60 + 65 = 125 s, the 3600 s between suspend and
  // resume are left out, and the new total is 100 + 125 = 225, both in the event and in the stored
  // value.
  platform::PlayerPrefs::Instance().SetInt("PairingTimeTotal", 100);
  Statistics::LaunchKxControllerSession("PS4", std::nullopt, 2022, std::string("KXPA22001"), 5, 2);
  auto start = Last("kxController.start");
  ASSERT_TRUE(start);
  // A missing name is sent as a null field and not dropped.
  EXPECT_TRUE(start->GetField("pairingName")->IsNull());
  EXPECT_EQ(start->GetFieldAsString("pairingTitle"), "Kinexa 2022");
  now_ += 60s;
  Statistics::SuspendTimers();
  now_ += 3600s;  // in the background
  Statistics::ResumeTimers();
  now_ += 65s;
  Statistics::CloseKxControllerSession();
  auto stop = Last("kxController.stop");
  ASSERT_TRUE(stop);
  EXPECT_EQ(stop->GetFieldAsNumber("timeSpent"), 125);
  EXPECT_EQ(stop->GetFieldAsNumber("totalTimeSpent"), 225);
  EXPECT_EQ(platform::PlayerPrefs::Instance().GetInt("PairingTimeTotal"), 225);
}

// Without an online session (here: no online engine at all) a launch
// through a notification is kept, a few at most, and tried again each time
// a controller session opens; the other events are not.
TEST_F(StatisticsTest, LaunchesWithoutAnOnlineSessionAreKeptAFewAtMost) {
  log::LogCapture capture;
  Statistics::ErrorEvent("You are disconnected");
  // Five launches are one more than fit: n-1 to n-4 are kept and n-5 is turned away, so the oldest
  // ones stay. The error event sent before them takes no place.
  for (int i = 1; i <= 5; ++i) Statistics::PushNotificationLaunch("n-" + std::to_string(i), "new songs");
  EXPECT_EQ(Statistics::keptLaunchEvents(), Statistics::kKeptLaunchEvents);
  EXPECT_TRUE(capture.Contains("the launch of n-1 is kept until there is one"));
  EXPECT_TRUE(capture.Contains("launches kept already: the launch of n-5 is not reported"));
  // Every launch is shown once on the event stream, kept or not.
  int shown = 0;
  // The comparison adds 1 for a matching tag and 0 otherwise, so the error event is not counted.
  for (const auto& [tag, e] : sent_) shown += tag == "push.notifications";
  EXPECT_EQ(shown, 5);

  Statistics::InstallHooks();
  // Calling an empty std::function would throw, so the test stops here if no hook was installed.
  ASSERT_TRUE(OnlineStatisticsHooks::SessionOpened);
  // Plays the part of a session opening. With no online engine each send fails again, and the kept
  // launches must go back, leaving their number unchanged.
  OnlineStatisticsHooks::SessionOpened();  // and the send fails once more
  EXPECT_TRUE(capture.Contains("sending the launch of n-4"));
  EXPECT_EQ(Statistics::keptLaunchEvents(), Statistics::kKeptLaunchEvents);
  // The hook is static and would otherwise stay installed for later tests in the same process.
  Statistics::UninstallHooks();
  EXPECT_FALSE(OnlineStatisticsHooks::SessionOpened);
}

}  // namespace
}  // namespace kx
