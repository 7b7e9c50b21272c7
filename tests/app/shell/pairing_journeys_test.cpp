// Journeys through the landing screen and the connection wizard, played by
// the scripted player against the console and service emulators.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "app_process_fixture.h"
#include "connection/local_address/local_ip_address.h"
#include "localization/localization_manager.h"

namespace kx::shell_testing {
namespace {

using namespace fixture;
using namespace std::chrono_literals;

class PairingJourneyTest : public AppProcessTest {
 protected:
  std::string Script(const std::string& name, const std::string& steps) {
    const fs::path file = dir_.path() / name;
    std::ofstream(file) << steps;
    return file.string();
  }

  // A service that knows `code` as `console`, with optional fault switches.
  std::unique_ptr<ChildProcess> StartServiceFor(const Console& console, const std::string& code,
                                                std::vector<std::string> faults = {}) {
    JSONPtr entry = JSON::Object();
    entry->SetField("pairingCode", code);
    entry->SetField("pairingUrl", console.PairingUrl());
    entry->SetField("titleId", "KXPA22001");
    entry->SetField("displayName", "Living room");
    const fs::path file = dir_.path() / "consoles.json";
    std::ofstream(file) << JSON::Stringify(entry);
    std::vector<std::string> argv = {kService, "--port", "0", "--consoles", file.string()};
    for (const auto& fault : faults) argv.insert(argv.end(), {"--fault", fault});
    auto service = std::make_unique<ChildProcess>(argv);
    auto line = service->WaitForLine("listening on ", kStartLimit);
    EXPECT_TRUE(line) << service->Stderr();
    if (line) serviceUrl_ = line->substr(std::string("listening on ").size()) + "/";
    return service;
  }

  // The app on the loopback broadcast with its own ports.
  std::vector<std::string> AppArgs(uint16_t discoveryPort, uint16_t phonePort, std::vector<std::string> more) {
    std::vector<std::string> args = {"--headless", "--events", "--discovery-port", std::to_string(discoveryPort),
                                     "--discovery-local-port", std::to_string(phonePort), "--service-url",
                                     serviceUrl_.empty() ? "http://127.0.0.1:1/" : serviceUrl_};
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }

  // A text of the string table as the app shows it with --lang en, quoted
  // for a script line.
  static std::string QuotedText(int32_t id, const CustomValues* values = nullptr) {
    LocalizationManager strings;
    std::string quoted = "\"";
    for (char ch : strings.GetLocalizedString(id, values)) {
      if (ch == '"' || ch == '\\') quoted += '\\';
      quoted += ch;
    }
    return quoted + "\"";
  }

  std::vector<JSONPtr> StatisticsEvents(const std::string& tag) const {
    std::vector<JSONPtr> found;
    for (const auto& e : Events()) {
      if (e->GetFieldAsString("event") == "Statistics" && e->GetFieldAsString("tag") == tag) {
        found.push_back(e->GetFieldAsObject("data"));
      }
    }
    return found;
  }
  std::vector<std::string> WizardSteps() const {
    std::vector<std::string> steps;
    for (const auto& data : StatisticsEvents("wizard.pairing.step")) steps.push_back(data->GetFieldAsString("wizardScreenId"));
    return steps;
  }
  bool Shown(const std::string& screen) const {
    for (const auto& e : Events()) {
      if (e->GetFieldAsString("event") == "OnScreenShown" && e->GetFieldAsString("Name") == screen) return true;
    }
    return false;
  }
  bool SoundPlayed(int id) const {
    for (const auto& e : Events()) {
      if (e->GetFieldAsString("event") == "OnSoundPlayed" && e->GetFieldAsNumber("soundId") == id) return true;
    }
    return false;
  }
  // A console that answers the loopback broadcast on `phonePort`.
  Console StartDiscoverableConsole(uint16_t phonePort, std::vector<std::string> more = {}) {
    std::vector<std::string> args = {"--discovery-port", "0", "--discovery-bind", "127.255.255.255", "--answer-port",
                                     std::to_string(phonePort), "--scenario", kScenarios + "idle.json"};
    args.insert(args.end(), more.begin(), more.end());
    return StartConsole(args);
  }
};

// The background discovery of the landing screen finds the one console; the
// first tap connects without the tutorial or any wizard screen.
TEST_F(PairingJourneyTest, PlayWithOneConsoleFoundConnectsInOneTap) {
  const uint16_t phonePort = FreePort(SOCK_DGRAM);
  Console console = StartDiscoverableConsole(phonePort);
  const std::string script = Script("play.txt",
                                    "expect-screen LandingScreen\n"
                                    "until OnConsoleDiscoveryFinished 10\n"
                                    "tap PlayBtn\n"
                                    "until OnConsoleConnected 15\n");
  EXPECT_EQ(RunApp(AppArgs(console.discoveryPort, phonePort, {"--script", script})), 0) << Diagnostics();
  EXPECT_TRUE(Event("OnConsoleConnected")) << Diagnostics();
  EXPECT_FALSE(Shown("ControllerTutorial"));
  EXPECT_TRUE(WizardSteps().empty());
  EXPECT_TRUE(SoundPlayed(29));
  auto start = StatisticsEvents("wizard.pairing.start");
  ASSERT_EQ(start.size(), 1u) << Diagnostics();
  EXPECT_EQ(start[0]->GetFieldAsString("launchMethod"), "PlayButton");
  auto stop = StatisticsEvents("wizard.pairing.stop");
  ASSERT_EQ(stop.size(), 1u) << Diagnostics();
  EXPECT_EQ(stop[0]->GetFieldAsString("pairingMethod"), "Auto-Connect");
  EXPECT_TRUE(stop[0]->GetFieldAsBool("pairingSuccessful"));
  EXPECT_EQ(stop[0]->GetFieldAsString("pairingDevice"), "PS4");
  EXPECT_EQ(stop[0]->GetFieldAsString("detectedEquipment"), "2022PS4");
  auto session = StatisticsEvents("kxController.start");
  ASSERT_EQ(session.size(), 1u);
  EXPECT_EQ(session[0]->GetFieldAsString("pairingTitle"), "Kinexa 2022");
  EXPECT_EQ(session[0]->GetFieldAsString("connectionType"), "WiFi");
  console.Summary();
}

// No console answers at first: the first Play shows the tutorial, whose
// button starts the wizard; the player names the edition and the platform,
// the console appears, and the press-A confirmation connects to it.
TEST_F(PairingJourneyTest, FirstPlayGoesThroughTheTutorialAndTheWizardToTheConsole) {
  const uint16_t phonePort = FreePort(SOCK_DGRAM);
  const uint16_t discoveryPort = FreePort(SOCK_DGRAM);
  app_ = StartApp(AppArgs(discoveryPort, phonePort, {"--for", "90"}));
  auto step = [&](const std::string& verbs, const std::string& awaited) {
    ASSERT_TRUE(app_->Write(verbs + "\n"));
    ASSERT_TRUE(app_->WaitForLine(awaited, 20s)) << verbs << Diagnostics();
  };
  ASSERT_TRUE(app_->WaitForLine("\"OnConsoleDiscoveryFinished\"", 20s)) << Diagnostics();
  step("tap PlayBtn", "\"Name\":\"ControllerTutorial\"");
  step("tap IDidItBtn", "\"Name\":\"GameVersionScreen\"");
  step("tap Version2019", "\"Name\":\"PlatformScreen\"");
  step("tap CW_icon_Ps4", "\"Name\":\"PressAScreen\"");
  // The console is switched on while the player reads the press-A advice.
  Console console = StartConsole({"--discovery-port", std::to_string(discoveryPort), "--discovery-bind",
                                  "127.255.255.255", "--answer-port", std::to_string(phonePort), "--title-id",
                                  "KXPA19001", "--kx-version", "kx2019", "--scenario", kScenarios + "idle.json"});
  step("tap btnOk", "\"event\":\"OnConsoleConnected\"");
  ASSERT_TRUE(app_->Write("quit\n"));
  app_->CloseStdin();
  EXPECT_TRUE(app_->Wait(kRunLimit));

  EXPECT_EQ(WizardSteps(), (std::vector<std::string>{"SelectYourGame", "SelectYourPlatform", "PressA"}));
  auto stop = StatisticsEvents("wizard.pairing.stop");
  ASSERT_EQ(stop.size(), 1u) << Diagnostics();
  EXPECT_EQ(stop[0]->GetFieldAsString("pairingMethod"), "TutoNeeded");
  EXPECT_EQ(stop[0]->GetFieldAsNumber("wizardScreenNb"), 3);
  EXPECT_EQ(stop[0]->GetFieldAsString("detectedEquipment"), "PS4Console + 2019");
  EXPECT_TRUE(SoundPlayed(43));  // the edition's tap
  console.Summary();
}

struct CodeCase {
  const char* name;
  const char* typedCode;
  std::vector<std::string> faults;
  const char* awaited;       // the event line that ends the journey
  const char* shownScreen;   // what the player is shown
  int sound;                 // a sound that must have played; -1: none
  bool warning;              // the warning sound (37) played
  int textId;                // the text the screen shows; 0: none checked
  const char* code;          // its CODE, as the player reads it
};

class PairingCodeJourneyTest : public PairingJourneyTest, public ::testing::WithParamInterface<CodeCase> {
 protected:
  // The script's check of the shown screen's explanation, in English.
  static std::string ShownText(const CodeCase& c) {
    if (c.textId == 0) return {};
    const CustomValues values = {{"CODE", c.code ? c.code : ""}};
    return std::string("expect-text ") + c.shownScreen + "/.../Body " + QuotedText(c.textId, &values) + "\n";
  }
};

// The player chooses the 2022 edition, types the code on the keypad and
// confirms; the service resolves it, or its failure decides what is shown.
TEST_P(PairingCodeJourneyTest, TheKeypadCodeIsResolvedByTheService) {
  const CodeCase& c = GetParam();
  Console console = StartConsole({"--no-discovery", "--protocol", kV2, "--scenario", kScenarios + "idle.json"});
  auto service = StartServiceFor(console, "424242", c.faults);
  ASSERT_FALSE(serviceUrl_.empty());
  std::string keys;
  for (const char* d = c.typedCode; *d; ++d) keys += std::string("tap Key") + *d + "\n";
  const std::string script = Script("code.txt",
                                    "until OnConsoleDiscoveryFinished 10\n"
                                    "tap PlayBtn\n"
                                    "tap IDidItBtn\n"
                                    "until OnScreenShown Name=GameVersionScreen 15\n"
                                    "tap Version2022\n"
                                    "until OnScreenShown Name=PairingContent\n" +
                                        keys + "tap OkButton\n" + "until " + c.awaited + " 40\n" + ShownText(c));
  const uint16_t phonePort = FreePort(SOCK_DGRAM);
  const int status = RunApp(AppArgs(FreePort(SOCK_DGRAM), phonePort, {"--lang", "en", "--script", script}));
  EXPECT_EQ(status, 0) << Diagnostics();
  EXPECT_TRUE(Shown(c.shownScreen)) << Diagnostics();
  if (c.sound >= 0) {
    EXPECT_TRUE(SoundPlayed(c.sound)) << Diagnostics();
  }
  EXPECT_EQ(SoundPlayed(37), c.warning) << Diagnostics();
  // Each digit has its own key sound.
  for (const char* d = c.typedCode; *d; ++d) EXPECT_TRUE(SoundPlayed(70 + (*d - '0'))) << *d;
  console.Summary();
}

INSTANTIATE_TEST_SUITE_P(
    Codes, PairingCodeJourneyTest,
    ::testing::Values(
        // (The warning comes with the session's end when the run quits.)
        CodeCase{"Resolved", "424242", {}, "OnConsoleConnected", "PairingContent", 29, true, 0, nullptr},
        // The code the player typed, hyphenated, in the 2022 edition's advice.
        CodeCase{"Unknown", "123456", {}, "OnScreenShown Name=ErrorPairingScreen", "ErrorPairingScreen", -1, false,
                 20003307, "12-34-56"},
        CodeCase{"Maintenance", "424242", {"pairing-info=503"}, "OnScreenShown Name=ErrorPopup", "ErrorPopup", 37, true,
                 20000429, nullptr},
        // The service never answers: the request's time limit (20 s) ends it.
        CodeCase{"TimedOut", "424242", {"pairing-info=never"}, "OnScreenShown Name=ErrorPopup", "ErrorPopup", -1,
                 false, 20002020, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// A console without a free slot refuses the phone (4004): the player is
// back on the landing screen with the console's reason and the warning.
TEST_F(PairingJourneyTest, ARefusedConsoleReturnsToTheLandingWithTheMessage) {
  const uint16_t phonePort = FreePort(SOCK_DGRAM);
  Console console = StartDiscoverableConsole(phonePort, {"--max-phones", "1"});
  // Another phone takes the only slot.
  std::vector<std::string> first = ConnectArgs(console);
  first.insert(first.end(), {"--for", "60"});
  auto other = StartApp(first);
  ASSERT_TRUE(other->WaitForLine("\"OnConsoleConnected\"", 20s)) << other->Stderr();
  const std::string script = Script("refused.txt",
                                    "until OnConsoleDiscoveryFinished 10\n"
                                    "tap PlayBtn\n"
                                    "until OnConsoleDisconnected 15\n"
                                    "until OnScreenShown layer=AppPopupLayer Name=ErrorPopup\n"
                                    "expect-text ErrorPopup/.../Body " + QuotedText(12745) + "\n"
                                    "wait 6\n"
                                    "expect-screen LandingScreen\n");
  EXPECT_EQ(RunApp(AppArgs(console.discoveryPort, phonePort, {"--lang", "en", "--script", script})), 0)
      << Diagnostics();
  JSONPtr ended = Event("OnConsoleDisconnected");
  ASSERT_TRUE(ended) << Diagnostics();
  EXPECT_TRUE(ended->GetFieldAsBool("hadConnection"));
  EXPECT_TRUE(SoundPlayed(37));
  // The message goes by itself after 5 s.
  bool closed = false;
  for (const auto& e : Events()) {
    if (e->GetFieldAsString("event") == "OnScreenClosed" && e->GetFieldAsString("Name") == "ErrorPopup") closed = true;
  }
  EXPECT_TRUE(closed) << Diagnostics();
  auto errors = StatisticsEvents("error");
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors[0]->GetFieldAsString("errorId"), ended->GetFieldAsString("errorMessage"));
  other->Signal(SIGTERM);
  other->Wait(20s);
  EXPECT_THAT(console.Summary(), ::testing::HasSubstr("1 refused"));
}

// Without the local network the Play button offers to try again and the
// wizard's first step is the Wi-Fi popup, whose button opens the settings.
TEST_F(PairingJourneyTest, NoNetworkShowsTheWifiPopup) {
  const std::string script = Script("nowifi.txt",
                                    "until OnConsoleDiscoveryFailed error=NoWifi\n"
                                    "tap PlayBtn\n"
                                    "tap IDidItBtn\n"
                                    "until OnScreenShown Name=WifiPopup\n"
                                    "expect-text WifiPopup/.../Title " + QuotedText(13100) + "\n"
                                    "expect-text WifiPopup/.../Body " + QuotedText(30019) + "\n"
                                    "tap okButton\n"
                                    "until OpenWifiSettings\n");
  EXPECT_EQ(RunApp(AppArgs(FreePort(SOCK_DGRAM), FreePort(SOCK_DGRAM),
                           {"--lang", "en", "--network", "none", "--script", script})),
            0)
      << Diagnostics();
  EXPECT_EQ(WizardSteps(), (std::vector<std::string>{"WifiPopup"}));
  auto start = StatisticsEvents("wizard.pairing.start");
  ASSERT_FALSE(start.empty());
  EXPECT_EQ(start[0]->GetFieldAsString("connectionType"), "Not connected");
  EXPECT_FALSE(Event("OnConnectionOpened"));
}

// The wizard runs out of advice (press-A, same network, fail screen) with
// the service up and no console anywhere; the fail screen's second button
// checks the phone's network and says what it found.
TEST_F(PairingJourneyTest, TheFailScreenExplainsWhyNoConsoleWasFound) {
  auto service = StartService("[]");
  ASSERT_FALSE(serviceUrl_.empty());
  auto text = [](int32_t id) { return QuotedText(id); };
  SystemNetworkInterfaces interfaces;
  const bool privateAddress = !LocalIpAddress(interfaces).GetAllLocalIpAddressesFromNetworkInterface().empty();
  const std::string script = Script(
      "selftest.txt",
      "until OnConsoleDiscoveryFinished 10\n"
      "tap PlayBtn\n"
      "tap IDidItBtn\n"
      "until OnScreenShown Name=GameVersionScreen 15\n"
      "tap Version2019\n"
      "until OnScreenShown Name=PlatformScreen\n"
      "tap CW_icon_Ps4\n"
      "until OnScreenShown Name=PressAScreen\n"
      "tap btnOk\n"
      "until OnScreenShown Name=SameNetWorkScreen 20\n"
      "tap buttonYes\n"
      "until OnScreenShown Name=failScreen 20\n"
      "expect-text failScreen/.../buttonManually/Label " + text(93500) + "\n"
      "tap buttonManually\n"
      "until OnScreenShown Name=NetworkSelfTestScreen\n"
      "expect-text CheckPrivateAddress/Verdict " + text(privateAddress ? 93503 : 93504) + "\n"
      "expect-text CheckDiscoveryQuery/Verdict " + text(93503) + " 15\n"
      "expect-text CheckDiscoveryAnswer/Verdict " + text(93504) + " 15\n"
      "expect-text CheckDiscoveryAnswer/Advice " + text(93515) + "\n"
      "expect-text CheckControllerService/Verdict " + text(93503) + " 30\n"
      "expect-text CheckControllerService/Advice \"\"\n"
      // The last check and the button are below the fold.
      "drag CheckPrivateAddress 0 -700\n"
      "wait 1\n"
      "expect-text CheckConsoleSubnet/Verdict " + text(93505) + "\n"
      "tap buttonCheckAgain\n"
      "expect-text CheckConsoleSubnet/Verdict " + text(93502) + "\n"
      "expect-text CheckConsoleSubnet/Verdict " + text(93505) + " 15\n");
  EXPECT_EQ(RunApp(AppArgs(FreePort(SOCK_DGRAM), FreePort(SOCK_DGRAM), {"--lang", "en", "--script", script})), 0)
      << Diagnostics();
  EXPECT_EQ(WizardSteps(), (std::vector<std::string>{"SelectYourGame", "SelectYourPlatform", "PressA", "SameNetwork",
                                                     "Fail", "NetworkSelfTest"}));
  EXPECT_FALSE(Event("OnConsoleConnected"));
}

}  // namespace
}  // namespace kx::shell_testing
