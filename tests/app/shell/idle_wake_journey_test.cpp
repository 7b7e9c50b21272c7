// The app's frame loop sleeps while nothing is due. Here it may sleep ten
// minutes at a time (--idle-wake-seconds 600), so every step of a session
// that arrives from outside must wake it by itself: a console message on
// the network thread, a command typed on stdin, the console closing, and in
// the window, which stays open after the game has gone, a stop signal. Each
// step is waited for far less than the sleep; a wake-up that does not come
// shows as a missed step, not as a slow one. Headless and in the window.
#include "app_process_fixture.h"
#include "testing/xvfb.h"

namespace kx::shell_testing {
namespace {

// The pad, a quiet while, a second screen the app must show without
// anything else happening, then a swipe from the player, then the game
// closes.
constexpr char kScenario[] = R"({
  "name": "idle_wake",
  "steps": [
    {"step": "handshake"},
    {"step": "send", "label": "pad", "message": {"__class": "KX_PhoneUiSetupData", "isPopup": false,
      "setupData": {"__class": "KX_PhoneUiData", "ftueSetup": {"infoText": "First screen", "currentStep": 0}},
      "inputSetup": {"isEnabled": true, "applyOnPopup": false}}},
    {"step": "wait", "seconds": 3},
    {"step": "send", "label": "second", "message": {"__class": "KX_PhoneUiSetupData", "isPopup": false,
      "setupData": {"__class": "KX_PhoneUiData", "ftueSetup": {"infoText": "Sent while the phone slept", "currentStep": 1}},
      "inputSetup": {"isEnabled": true, "applyOnPopup": false}}},
    {"step": "waitFor", "label": "a swipe", "class": "KX_SwipeInput_PhoneCommandData", "timeout": 60},
    {"step": "wait", "seconds": 2},
    {"step": "close", "label": "game closed", "code": 1000, "reason": "The game was closed"},
    {"step": "end"}
  ]
})";

// Far below the ten minutes the loop may sleep, far above a loaded
// sanitizer build's slowest step.
constexpr auto kStepLimit = 45s;

class IdleWakeJourneyTest : public AppProcessTest, public ::testing::WithParamInterface<bool> {};

TEST_P(IdleWakeJourneyTest, OutsideEventsWakeASleepingLoop) {
  const bool window = GetParam();
  kx::testing::Xvfb xvfb;
  if (window) {
    if (!kx::testing::Xvfb::Installed()) GTEST_SKIP() << "Xvfb is not installed: no window to test";
    std::string why;
    ASSERT_TRUE(xvfb.Start(why)) << why;
    // Under the address sanitizer the window's app does not check leaks: the
    // session bus library and the X server's GL driver, unloaded before the
    // check, leave a few blocks behind that no module can be named for (the
    // headless run checks the app's own).
    const char* asan = std::getenv("ASAN_OPTIONS");
    if (asan) setenv("ASAN_OPTIONS", (std::string(asan) + ":detect_leaks=0").c_str(), 1);
  }
  const fs::path scenario = dir_.path() / "idle_wake.json";
  std::ofstream(scenario) << kScenario;
  Console console = StartConsole({"--no-discovery", "--scenario", scenario.string()});
  auto args = ConnectArgs(console);
  if (window) args.erase(std::find(args.begin(), args.end(), "--headless"));
  // The window's landing searches for consoles: on ports of its own, so that
  // other tests' discovery traffic does not reach it.
  args.insert(args.end(), {"--idle-wake-seconds", "600", "--discovery-port", std::to_string(FreePort(SOCK_DGRAM)),
                           "--discovery-local-port", std::to_string(FreePort(SOCK_DGRAM))});
  app_ = StartApp(args);

  ASSERT_TRUE(app_->WaitForLine("\"OnConsoleConnected\"", kStartLimit)) << Diagnostics();
  ASSERT_TRUE(app_->WaitForLine("First screen", kStepLimit)) << Diagnostics();
  // Three seconds of nothing, then the console speaks.
  ASSERT_TRUE(app_->WaitForLine("Sent while the phone slept", kStepLimit)) << "a console message" << Diagnostics();
  ASSERT_TRUE(app_->Write("{\"root\":{\"__class\":\"KX_SwipeInput_PhoneCommandData\",\"direction\":\"LEFT\"}}\n"));
  ASSERT_TRUE(app_->WaitForLine("\"direction\":\"LEFT\"", kStepLimit)) << "a typed command" << Diagnostics();
  ASSERT_TRUE(app_->WaitForLine("\"OnConsoleDisconnected\"", kStepLimit)) << "the console closing" << Diagnostics();
  if (window) {
    // The error stays on screen for the player: the run ends on a signal.
    std::this_thread::sleep_for(2s);
    app_->Signal(SIGTERM);
  }
  auto status = app_->Wait(kStepLimit);
  ASSERT_TRUE(status) << "the run did not end" << Diagnostics();
  EXPECT_EQ(*status, 0) << Diagnostics();
  EXPECT_THAT(console.Summary(), ::testing::HasSubstr("KX_SwipeInput_PhoneCommandData"));
}

INSTANTIATE_TEST_SUITE_P(Hosts, IdleWakeJourneyTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Window" : "Headless"; });

}  // namespace
}  // namespace kx::shell_testing
