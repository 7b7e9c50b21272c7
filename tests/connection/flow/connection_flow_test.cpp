// The connection manager's choice of the wizard screen, read from the
// tracking names it reports, and the keypad and code display.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/statistics/statistics.h"
#include "connection/connection_manager.h"
#include "connection/pairing_code_format.h"
#include "connection/wizard/pairing_content.h"
#include "connection/wizard/wizard_screen_builder.h"
#include "platform/storage/app_folders.h"
#include "platform/storage/player_prefs.h"
#include "testing/temp_dir.h"

namespace kx {
namespace {

// Listens to the statistics events while a test drives a manager. Each reported wizard step adds
// its screen id to steps_, so a test learns which screen was chosen without any page being
// displayed.
class ConnectionFlowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The data folder is redirected before the preferences are reset, so whatever a test saves
    // goes to its own temporary directory and starts out empty.
    platform::AppFolders::SetPersistentDataPath(dir_.path());
    platform::PlayerPrefs::ResetInstance();
    Statistics::ResetForTests();
    // The callback captures this and writes to members, so it must not outlive the fixture. It is
    // attached after the statistics reset, ready for the first event of the test body.
    subscription_ = Statistics::OnEventSent().Subscribe([this](const std::string& tag, const LightJSON::JSONPtr& e) {
      if (tag == "wizard.pairing.step") steps_.push_back(e->GetFieldAsString("wizardScreenId"));
      if (tag == "wizard.pairing.stop") stops_.push_back(e);
    });
  }
  void TearDown() override {
    // Unsubscribing comes first, so nothing the following resets may report can reach the
    // recording vectors.
    subscription_.Reset();
    Statistics::ResetForTests();
    platform::PlayerPrefs::ResetInstance();
    platform::AppFolders::Reset();
  }
  // Gives an empty string when no step was reported, which lets a test compare with "" to say that
  // no wizard screen was chosen.
  std::string LastStep() const { return steps_.empty() ? std::string() : steps_.back(); }

  kx::testing::TempDir dir_;
  // Pages are built but shown nowhere: there is no screen manager.
  WizardScreenBuilder builder_;
  Subscription subscription_;
  std::vector<std::string> steps_;
  std::vector<LightJSON::JSONPtr> stops_;
};

TEST_F(ConnectionFlowTest, TheHelpScreenFollowsWhatTheWizardKnows) {
  ConnectionManager manager;
  struct Step {
    const char* what;
    std::function<void()> act;
    const char* screen;
  };
  // The rows form one sequence on a single manager: each starts from the state the rows above it
  // left behind, so they can't be reordered or run alone.
  const std::vector<Step> steps = {
      {"nothing known", [&] { manager.ShowAppropriateHelpWizardScreen(); }, "SelectYourGame"},
      {"a recent game asks for the code", [&] { manager.OnGameSelected(2022); }, "PairingCode"},
      {"the assistant skips the code", [&] { manager.OnShowAssistant(); }, "SelectYourPlatform"},
      {"a platform with the game", [&] { manager.OnPlatformSelected(ConsoleType::PS4); }, "PressA"},
      {"press-A confirmed, nothing found", [&] {
         manager.OnPressAValidated();  // no discovery beside it: the flow stops here
         // Asking again makes the manager choose from what it knows by now. With press-A confirmed
         // the answer moves on from PressA to SameNetwork, and the next row moves it on to Fail in
         // the same way.
         manager.ShowAppropriateHelpWizardScreen();
       }, "SameNetwork"},
      {"same network confirmed, nothing found", [&] {
         manager.OnSameNetworkOkValidated();
         manager.ShowAppropriateHelpWizardScreen();
       }, "Fail"},
  };
  for (const Step& s : steps) {
    s.act();
    EXPECT_EQ(LastStep(), s.screen) << s.what;
  }
  // The choices also leave traces outside the manager: the game is saved as a number in the
  // preferences, while the statistics hold texts of their own form, "PS4Console" for PS4 and " +
  // 2022", leading space included, for the game.
  EXPECT_EQ(platform::PlayerPrefs::Instance().GetInt("ChooseYourConsole"), 2022);
  EXPECT_EQ(Statistics::wizardStartingConsoleNumber, "PS4Console");
  EXPECT_EQ(Statistics::wizardStartingVersion, " + 2022");
}

TEST_F(ConnectionFlowTest, OldGamesNeverAskForTheCodeAndNintendoPlatformsGetTheirAdvice) {
  ConnectionManager manager;
  // The 2018 game leads straight to the platform question, without the OnShowAssistant call that
  // the 2022 game needed to get past the code.
  manager.OnGameSelected(2018);
  EXPECT_EQ(LastStep(), "SelectYourPlatform");
  manager.OnPlatformSelected(ConsoleType::NX);
  manager.OnPressAValidated();
  // The same calls after choosing PS4 gave SameNetwork, so the different screen here comes from
  // the platform alone.
  manager.ShowAppropriateHelpWizardScreen();
  EXPECT_EQ(LastStep(), "NintendoOnlineNX");
}

// An edition the platform never had (as a console may claim) is an
// incompatible game, not a failure of the app.
TEST_F(ConnectionFlowTest, AnEditionThePlatformNeverHadIsIncompatible) {
  ConnectionManager manager;
  manager.OnGameSelected(2019);
  manager.OnPlatformSelected(ConsoleType::NX);
  // Searching with rfind from position 0 can only match at the start, so this is a prefix test.
  // The id may carry more text after the prefix, and the message prints it whole.
  EXPECT_EQ(LastStep().rfind("ErrorIncompatibleConsoleGame", 0), 0u) << LastStep();
}

TEST_F(ConnectionFlowTest, UnsupportedChoicesShowTheWizardError) {
  ConnectionManager manager;
  // Zero is also what GameVersion() returns after a reset, so it stands for no game and is refused
  // like an unknown edition.
  manager.OnGameSelected(0);
  EXPECT_EQ(LastStep(), "ErrorGameVersionNotSupported");
  manager.OnPlatformSelected(std::nullopt);
  EXPECT_EQ(LastStep(), "ErrorPlatformNotSupported");
  // The streaming platform goes back to the code.
  manager.OnGameSelected(2021);
  manager.OnShowAssistant();
  manager.OnPlatformSelected(ConsoleType::GGP);
  EXPECT_EQ(LastStep(), "PairingCode");
  // The refused platform is not kept, so later choices of a screen start without one.
  EXPECT_FALSE(manager.ConsoleType().has_value());
}

TEST_F(ConnectionFlowTest, ServiceErrorsOfATypedCode) {
  struct Case {
    std::optional<HTTPReqStateStatusCode> error;
    const char* screen;  // "" : nothing reported as a wizard screen
  };
  // A missing error, 404 and 400 all lead to the pairing error screen. A 503, a timeout or an
  // abort says nothing about the code itself, and no wizard step is reported for them.
  const Case cases[] = {
      {std::nullopt, "ErrorPairingScreen"},
      {HTTPReqStateStatusCode(HttpRequestState::Finished, 404), "ErrorPairingScreen"},
      {HTTPReqStateStatusCode(HttpRequestState::Finished, 400), "ErrorPairingScreen"},
      {HTTPReqStateStatusCode(HttpRequestState::Finished, 503), ""},
      {HTTPReqStateStatusCode(HttpRequestState::TimedOut, -1), ""},
      {HTTPReqStateStatusCode(HttpRequestState::Aborted, -1), ""},
  };
  for (const Case& c : cases) {
    ConnectionManager manager;
    // The recorder is shared by the whole loop. Without clearing it, the 503 row would still see
    // the ErrorPairingScreen left by the 400 row.
    steps_.clear();
    manager.connectionError = c.error;
    manager.HandleErrorCode();
    EXPECT_EQ(LastStep(), c.screen) << (c.error ? c.error->statusCode : 0);
  }
}

TEST_F(ConnectionFlowTest, ResetsClearTheWizardButKeepTheFlowCount) {
  ConnectionManager manager;
  // Any value other than zero will do here: it makes a reset that also cleared the count show up.
  manager.pairingNb = 3;
  manager.OnGameSelected(2022);
  // Together with the game chosen above, these calls give the wizard something to lose, so the
  // checks after the reset don't pass merely on initial values.
  manager.OnPressPairingScreenValidated("123456");
  manager.OnShowAssistant();
  manager.ResetWizardValues();
  EXPECT_EQ(manager.GameVersion(), 0);
  EXPECT_FALSE(manager.PairingCode().has_value());
  EXPECT_FALSE(manager.pairingScreenShowed);
  EXPECT_EQ(manager.pairingNb, 3);
}

TEST(PairingCodeFormatTest, OnlySixDigitCodesGetHyphens) {
  const std::string h = "<color=#afafafff>-</color>";
  EXPECT_EQ(ChangePairingCodeToHyphen("123456"), "12" + h + "34" + h + "56");
  // Other lengths come back unchanged, from the empty text to one digit too few or too many.
  for (const char* code : {"", "12345", "1234567"}) EXPECT_EQ(ChangePairingCodeToHyphen(code), code);
}

TEST(PairingContentTest, DigitsHyphensBackspaceAndTheSixDigitLimit) {
  PairingContent keypad;
  // The keypad's hyphen has a different grey from the one ChangePairingCodeToHyphen inserts, so
  // the two texts are not interchangeable.
  const std::string h = "<color=#808080ff>-</color>";
  keypad.NumberRemove();  // empty: nothing happens
  EXPECT_EQ(keypad.shownText(), "");
  keypad.NumberAdd(1);
  keypad.NumberAdd(2);
  // The hyphen appears as soon as a pair is complete, before the third digit is typed.
  EXPECT_EQ(keypad.shownText(), "12" + h);
  keypad.NumberRemove();  // the hyphen and the 2 go together
  EXPECT_EQ(keypad.shownText(), "1");
  EXPECT_EQ(keypad.pairingCode(), "1");
  // The keypad holds "1" here, so 2 to 6 fill it to six digits and 7 finds no room. No hyphen
  // follows the sixth digit, although it completes a pair.
  for (int d : {2, 3, 4, 5, 6, 7}) keypad.NumberAdd(d);  // the seventh digit is ignored
  EXPECT_EQ(keypad.pairingCode(), "123456");
  EXPECT_EQ(keypad.shownText(), "12" + h + "34" + h + "56");
}

}  // namespace
}  // namespace kx
