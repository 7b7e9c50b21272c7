// The event lines: each session event under its name with its arguments by
// their parameter names, and the discovery report.
#include "app/shell/session_event_printer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/shell/app_event_watcher.h"
#include "network/session/console_network_manager.h"
#include "notifications/toast.h"
#include "platform/engine/engine.h"
#include "platform/engine/headless_driver.h"

namespace kx::shell {
namespace {

using LightJSON::JSON;

// One row of the table below. raise fires a single event on the session it is given, either
// straight on the event member or through a session method, and line is the whole text the printer
// must then emit. name becomes the suffix of the generated test's name, so it has to be unique in
// the table and made of letters, digits or underscores.
struct EventCase {
  const char* name;
  std::function<void(ConsoleNetworkManager&)> raise;
  const char* line;
};

class SessionEventPrinterTest : public ::testing::TestWithParam<EventCase> {
 protected:
  // GoogleTest builds a new fixture for each row, so a session belongs to one row's engine and its
  // listeners cannot leak into the next.
  Engine engine_;
};

TEST_P(SessionEventPrinterTest, PrintsOneLine) {
  auto* session = engine_.CreateElement("Session")->AddComponent<ConsoleNetworkManager>();
  // Declared before the printer, whose callback writes to it by reference, so that it is destroyed
  // after the printer.
  std::vector<std::string> lines;
  SessionEventPrinter printer([&](const std::string& line) { lines.push_back(line); });
  // Following comes before raising: an event raised earlier would have no listener and leave no
  // line.
  printer.Follow(*session);
  GetParam().raise(*session);
  // A wrong count stops the test here, because reading lines[0] from an empty vector would be
  // undefined. The exact count also catches an event printed twice.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Events, SessionEventPrinterTest,
    ::testing::Values(
        EventCase{"Opened", [](ConsoleNetworkManager& s) { s.OnConnectionOpened.Raise(s); },
                  R"({"event":"OnConnectionOpened"})"},
        EventCase{"Connected",
                  [](ConsoleNetworkManager& s) { s.OnConsoleConnected.Raise(2021, "T1", 5, "NX", "Living \"room\""); },
                  R"({"event":"OnConsoleConnected","gameVersion":2021,"titleID":"T1","protocolVersion":5,)"
                  R"("platformName":"NX","consoleName":"Living \"room\""})"},
        EventCase{"Disconnected", [](ConsoleNetworkManager& s) { s.ConsoleDisconnected("You are disconnected", false); },
                  R"({"event":"OnConsoleDisconnected","errorMessage":"You are disconnected","hadConnection":false})"},
        EventCase{"ConnectionError", [](ConsoleNetworkManager& s) { s.ConsoleConnectionError("no route"); },
                  R"({"event":"OnConsoleConnectionError","errorMessage":"no route"})"},
        EventCase{"Punch", [](ConsoleNetworkManager& s) { s.OnPunchPairing.Raise(40123, "127.0.0.1"); },
                  R"({"event":"OnPunchPairing","localPort":40123,"consoleIP":"127.0.0.1"})"},
        EventCase{"Sound", [](ConsoleNetworkManager& s) { s.OnPhoneShouldPlaySound.Raise(-1); },
                  R"({"event":"OnPhoneShouldPlaySound","soundIndex":-1})"},
        EventCase{"Carousel", [](ConsoleNetworkManager& s) { s.OnEnableCarousel.Raise(true, false); },
                  R"({"event":"OnEnableCarousel","enabled":true,"applyOnPopup":false})"},
        EventCase{"Photo", [](ConsoleNetworkManager& s) { s.OnNewPhotoNotification.Raise({"slot", "/photos/1.jpg"}); },
                  R"({"event":"OnNewPhotoNotification","photoLocation":{"key":"slot","value":"\/photos\/1.jpg"}})"},
        EventCase{"Popup", [](ConsoleNetworkManager& s) { s.OnPopupShouldDisappear.Raise(); },
                  R"({"event":"OnPopupShouldDisappear"})"},
        EventCase{"Keyboard", [](ConsoleNetworkManager& s) { s.OnOpenPhoneKeyboard.Raise(true); },
                  R"({"event":"OnOpenPhoneKeyboard","isPassword":true})"},
        EventCase{"Message",
                  [](ConsoleNetworkManager& s) { s.UIShortMessageReceived(JSON::Parse(R"({"__class":"X","n":[1]})")); },
                  R"({"event":"OnShorcutNavMessageReceived","message":{"__class":"X","n":[1]}})"},
        EventCase{"MessageWithoutDocument", [](ConsoleNetworkManager& s) { s.InputParsing(nullptr); },
                  R"({"event":"OnInputMessageReceived","message":null})"},
        EventCase{"Motion", [](ConsoleNetworkManager& s) { s.OnShouldStopAccelerometer.Raise(); },
                  R"({"event":"OnShouldStopAccelerometer"})"},
        EventCase{"LongPress", [](ConsoleNetworkManager& s) { s.OnLongPressEnabled.Raise(false); },
                  R"({"event":"OnLongPressEnabled","isEnabled":false})"},
        EventCase{"LinkQuality",
                  [](ConsoleNetworkManager& s) { s.OnLinkQuality.Raise(LinkQuality::Weak, 312.46, 19.96); },
                  R"({"event":"OnLinkQuality","quality":"weak","roundTripMs":312.5,"batchesPerSecond":20})"},
        EventCase{"LinkQualityBeforeAnyAnswer",
                  [](ConsoleNetworkManager& s) { s.OnLinkQuality.Raise(LinkQuality::Good, std::nullopt, 0); },
                  R"({"event":"OnLinkQuality","quality":"good","roundTripMs":null,"batchesPerSecond":0})"}),
    [](const auto& info) { return std::string(info.param.name); });

// PrintDiscovery is called directly, with no session followed. The first report is parsed and
// checked field by field, so a described console may carry further fields; the second has no
// consoles and is compared as whole text.
TEST(SessionEventPrinterDiscoveryTest, ReportsConsolesAndTheCodesFailure) {
  std::vector<std::string> lines;
  SessionEventPrinter printer([&](const std::string& line) { lines.push_back(line); });
  ConsoleServer console = ConsoleServer::BuildFromPairingCode("123456");
  printer.PrintDiscovery({console}, std::nullopt);
  printer.PrintDiscovery({}, HTTPReqStateStatusCode(HttpRequestState::Finished, 404));
  ASSERT_EQ(lines.size(), 2u);
  auto first = JSON::Parse(lines[0]);
  ASSERT_TRUE(first);
  ASSERT_EQ(first->GetFieldAsArray("consoles").size(), 1u);
  auto described = first->GetFieldAsArray("consoles")[0];
  EXPECT_EQ(described->GetFieldAsString("PairingCode"), "123456");
  EXPECT_TRUE(described->GetField("PairingUrl")->IsNull());
  // The fallback true is the opposite of the expected value, so a missing field fails the check
  // instead of passing as false.
  EXPECT_FALSE(described->GetFieldAsBool("HasTlsCertificate", true));
  EXPECT_TRUE(first->GetField("errorCodeTest")->IsNull());
  // With nothing found the list stays an empty array, and the failure becomes an object in which
  // Finished is written as its number, 3.
  EXPECT_EQ(lines[1], R"({"event":"OnDiscoveryCompleted","consoles":[],"errorCodeTest":{"reqState":3,"statusCode":404}})");
}

}  // namespace
}  // namespace kx::shell

namespace kx::shell {
namespace {

// A toast is what the phone shows over every screen for a moment; the event
// stream carries its text like any other thing the player sees.
TEST(AppEventWatcherTest, AToastIsReportedWithItsText) {
  Engine engine;
  HeadlessDriver driver(engine);
  std::vector<std::string> lines;
  SessionEventPrinter printer([&](const std::string& line) { lines.push_back(line); });
  engine.CreateElement("Watcher")->AddComponent<AppEventWatcher>(printer);
  // One frame runs before the toast, so the watcher is already set up when the toast is shown.
  driver.Step();
  Toast::ShowToast("Restart the app to apply \"x\"");
  ASSERT_FALSE(lines.empty());
  // Just the newest line is compared, which leaves room for other reports before the toast. The
  // quotes around x check that the text is escaped.
  EXPECT_EQ(lines.back(), R"({"event":"OnToast","text":"Restart the app to apply \"x\""})");
}

}  // namespace
}  // namespace kx::shell
