// The settings as a player uses them, through the scripted player: from the
// landing's settings button, the switches and their stored state across a
// restart, and feedback with and without a network.
#include "app_process_fixture.h"

namespace kx::shell_testing {
namespace {

using ::testing::HasSubstr;

// Both fragments end in a newline, so further commands can be appended directly. This one has to
// come first in a script, as it expects the landing screen.
constexpr char kOpenSettings[] = "expect-screen LandingScreen\ntap SettingsBtn\nexpect-screen SettingsScreen\n";
// A tap toggles and does not set, so the result depends on the state before it: running this twice
// brings the three switches back to where they started.
constexpr char kFlipSwitches[] = "tap ToggleMute/Switch\ntap ToggleInvertAxis/Switch\ntap ToggleVibration/Switch\nwait 0.5\n";

class SettingsJourneyTest : public AppProcessTest {
 protected:
  // The temporary stream closes at the end of its statement, so the text is written out before the
  // returned path goes to --script.
  std::string Script(const std::string& name, const std::string& text) {
    const fs::path file = dir_.path() / name;
    std::ofstream(file) << text;
    return file.string();
  }
  // Reads the file again on each call, so it shows what the latest run left behind. The result is
  // null when the text is not valid JSON.
  JSONPtr Prefs() const {
    return JSON::TryParse(ReadText(dir_.path() / "data" / "kinexa-controller" / "prefs.json"));
  }
  // The stored integer of `key` ("" when absent), as the file writes it.
  std::string Pref(const std::string& key) const {
    JSONPtr prefs = Prefs();
    if (!prefs || !prefs->IsObject() || !prefs->HasField(key)) return "";
    return JSON::Stringify(prefs->GetField(key));
  }
  // An empty field matches on the event's name alone and ignores value.
  bool HasEvent(const std::string& name, const std::string& field, const std::string& value) const {
    for (const auto& e : Events()) {
      if (e->GetFieldAsString("event") == name && (field.empty() || e->GetFieldAsString(field) == value)) return true;
    }
    return false;
  }
};

TEST_F(SettingsJourneyTest, SwitchesAndActionsFromTheLandingAndTheirStateAfterARestart) {
  const std::string first = Script("first.txt", std::string(kOpenSettings) + kFlipSwitches + R"(# the actions are there
tap BtnLicenses
expect-screen LicensesScreen
back
expect-screen SettingsScreen
tap BtnTerms
wait 0.5
quit
)");
  ASSERT_EQ(RunApp({"--headless", "--events", "--network", "none", "--script", first}), 0) << Diagnostics();
  EXPECT_TRUE(HasEvent("OpenExternalAddress", "", "")) << Diagnostics();
  ASSERT_TRUE(Prefs()) << "no stored preferences";
  // Starting from a fresh folder, mute and axis go to 1 while vibration, which is on by default,
  // goes to 0. The second run relies on these values being kept in the same folder.
  EXPECT_THAT(Pref("MuteSound"), HasSubstr("1"));
  EXPECT_THAT(Pref("InverseAxis"), HasSubstr("1"));
  EXPECT_THAT(Pref("Vibration"), HasSubstr("0"));

  // After a restart the switches show the stored state: a tap turns each
  // back.
  const std::string second = Script("second.txt", std::string(kOpenSettings) + kFlipSwitches + "quit\n");
  ASSERT_EQ(RunApp({"--headless", "--events", "--network", "none", "--script", second}), 0) << Diagnostics();
  EXPECT_THAT(Pref("MuteSound"), HasSubstr("0"));
  EXPECT_THAT(Pref("InverseAxis"), HasSubstr("0"));
  EXPECT_THAT(Pref("Vibration"), HasSubstr("1"));
}

TEST_F(SettingsJourneyTest, FeedbackWithoutNetworkShowsTheWifiPopupAndDeletesTheStoredToken) {
  const fs::path data = dir_.path() / "data" / "kinexa-controller";
  fs::create_directories(data);
  // Placed before the app starts, so that its absence afterwards shows that the run deleted it.
  std::ofstream(data / "crvmobile_access_token") << "stored-ticket";
  const std::string script = Script("feedback.txt", std::string(kOpenSettings) + R"(tap BtnFeedback
expect-screen WifiPopup
quit
)");
  ASSERT_EQ(RunApp({"--headless", "--events", "--network", "none", "--script", script}), 0) << Diagnostics();
  EXPECT_FALSE(fs::exists(data / "crvmobile_access_token"));
  EXPECT_FALSE(HasEvent("OpenExternalAddress", "", ""));
}

TEST_F(SettingsJourneyTest, FeedbackWithNetworkOpensTheSurveyWithTheProfileId) {
  auto service = StartService("[]");
  const std::string script = Script("feedback.txt", std::string(kOpenSettings) + R"(tap BtnFeedback
until OpenExternalAddress 15
quit
)");
  ASSERT_EQ(RunApp({"--headless", "--events", "--network", "lan", "--service-url", serviceUrl_, "--script", script}), 0)
      << Diagnostics();
  std::string address;
  // There is no break, so the last address opened is the one checked.
  for (const auto& e : Events()) {
    if (e->GetFieldAsString("event") == "OpenExternalAddress") address = e->GetFieldAsString("address");
  }
  EXPECT_THAT(address, HasSubstr("?ForelID="));
  // The marker is 9 characters long, so the size must exceed its position plus 9 for at least one
  // character of the id to follow. With no address at all, npos + 9 wraps to 8 and 0 > 8 fails
  // too.
  EXPECT_GT(address.size(), address.find("?ForelID=") + 9) << address;
  // Everything after the first "=" is taken as the profile id, which works as long as ForelID is
  // the first and last parameter of the address.
  EXPECT_THAT(app_->Stderr(), HasSubstr("session opened for profile " + address.substr(address.find("=") + 1)));
}

}  // namespace
}  // namespace kx::shell_testing
