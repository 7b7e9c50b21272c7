// The fixture of the end-to-end tests: the real kinexa-controller binary
// and the real emulators, started over loopback with system-chosen ports,
// and the app's event lines read back.
#pragma once

#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "json/json.h"
#include "testing/build_paths.h"
#include "testing/temp_dir.h"
#include "testing/test_ports.h"

namespace kx::shell_testing {
// Spawns the app and the emulators as child processes and learns what ports and addresses they got
// by reading the lines they print. The usual path is StartConsole, then ConnectArgs to turn the
// resulting Console into app arguments, then RunApp, which keeps the finished process in app_.
// Events, EventNames and Event parse that process's output, so they need app_ to be set and
// describe the latest run only. Files handed from one process to another live in dir_, next to the
// app's own data and cache folders.
inline namespace fixture {

using namespace std::chrono_literals;
using LightJSON::JSON;
using LightJSON::JSONPtr;
namespace fs = std::filesystem;

const std::string kApp = std::string(kx::testing::BinaryDir()) + "/src/app/shell/kinexa-controller";
const std::string kConsole = std::string(kx::testing::BinaryDir()) + "/tools/console-emulator/kx-console-emulator";
const std::string kService = std::string(kx::testing::BinaryDir()) + "/tools/service-emulator/kx-service-emulator";
// Ends with a slash, so a test appends a bare file name such as idle.json.
const std::string kScenarios = std::string(kx::testing::SourceDir()) + "/tools/console-emulator/scenarios/";
constexpr char kV1[] = "v1.kx.controller.discovery";
constexpr char kV2[] = "v2.kx.controller.discovery";

// Generous: sanitizer builds start slowly.
constexpr auto kStartLimit = 60s;
constexpr auto kRunLimit = 120s;

// TCP and UDP ports are separate, so pass the socket type that will be bound: SOCK_STREAM or
// SOCK_DGRAM.
inline uint16_t FreePort(int type) { return kx::testing::ReserveLoopbackPort(type); }

// Binary mode keeps every byte as it is, which the PNG check needs. A file that cannot be opened
// gives an empty string, not an error.
inline std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// A console emulator started and ready, with what it printed about itself.
struct Console {
  // Null in a default-constructed Console; Summary must not be called then.
  std::unique_ptr<ChildProcess> process;
  std::string authority;  // host:port of the WebSocket server
  std::string protocol;
  std::string certificateFile;
  // Stays 0 when the emulator printed no discovery line.
  uint16_t discoveryPort = 0;
  bool tls = false;

  std::string PairingUrl() const { return (tls ? "https://" : "http://") + authority; }
  // Stops it and gives its summary.
  std::string Summary() {
    // The output is read after the wait so that it includes what the emulator prints while
    // shutting down.
    process->Signal(SIGTERM);
    process->Wait(20s);
    return process->Stdout();
  }
};

class AppProcessTest : public ::testing::Test {
 protected:
  Console StartConsole(std::vector<std::string> args, bool tls = false) {
    Console console;
    console.tls = tls;
    // Port 0 lets the system choose; the real port comes back in the "listen" line below.
    std::vector<std::string> argv = {kConsole, "--port", "0", "--close-timeout", "2"};
    if (tls) {
      // The counter gives console0.pem, then console1.pem, so two TLS consoles in one test keep
      // separate certificates.
      console.certificateFile = (dir_.path() / ("console" + std::to_string(consoles_++) + ".pem")).string();
      argv.insert(argv.end(), {"--tls", "--cert-out", console.certificateFile});
    }
    argv.insert(argv.end(), args.begin(), args.end());
    console.process = std::make_unique<ChildProcess>(argv);
    // The later lookups wait 0 ms, so they rely on their lines having been printed before "ready".
    // EXPECT is used because ASSERT cannot return from a function that has a result.
    EXPECT_TRUE(console.process->WaitForLine("ready", kStartLimit)) << console.process->Stderr();
    if (auto listen = console.process->WaitForLine("listen ", 0ms)) {
      const std::string url = listen->substr(listen->find("://") + 3);
      console.authority = url.substr(0, url.find('/'));
    }
    if (auto protocol = console.process->WaitForLine("protocol ", 0ms)) console.protocol = protocol->substr(9);
    if (auto discovery = console.process->WaitForLine("discovery ", 0ms)) {
      console.discoveryPort = static_cast<uint16_t>(std::stoi(discovery->substr(discovery->rfind(':') + 1)));
    }
    return console;
  }

  std::unique_ptr<ChildProcess> StartService(const std::string& consolesJson) {
    const fs::path file = dir_.path() / "consoles.json";
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // service starts.
    std::ofstream(file) << consolesJson;
    auto service = std::make_unique<ChildProcess>(
        std::vector<std::string>{kService, "--port", "0", "--consoles", file.string()});
    auto line = service->WaitForLine("listening on ", kStartLimit);
    EXPECT_TRUE(line) << service->Stderr();
    // The slash is appended here. Without the line serviceUrl_ stays empty, which callers check
    // before using it.
    if (line) serviceUrl_ = line->substr(std::string("listening on ").size()) + "/";
    return service;
  }

  // The app with its files in the test's folder; stdin stays open.
  std::unique_ptr<ChildProcess> StartApp(std::vector<std::string> args) {
    args.insert(args.begin(), kApp);
    // The folders are the same for every start within a test, so a later run finds what an earlier
    // one stored.
    return std::make_unique<ChildProcess>(
        args, std::vector<std::string>{"XDG_DATA_HOME=" + (dir_.path() / "data").string(),
                                       "XDG_CACHE_HOME=" + (dir_.path() / "cache").string()});
  }

  // Runs the app to its end: the exit status.
  int RunApp(std::vector<std::string> args) {
    // Replaces the previous process, and with it the output that Events and Diagnostics read.
    app_ = StartApp(std::move(args));
    app_->CloseStdin();
    auto status = app_->Wait(kRunLimit);
    EXPECT_TRUE(status) << "still running\n" << app_->Stderr();
    // A run that outlasts the limit gives -1, which matches none of the statuses the tests expect.
    return status.value_or(-1);
  }

  // A dance: the game asks for motion for `seconds`, then closes; the app
  // dances with the synthetic dancer and has ended when this returns.
  Console Dance(int seconds) {
    const fs::path scenario = dir_.path() / ("dance_" + std::to_string(seconds) + ".json");
    std::ofstream(scenario) << R"({"name": "dance", "endAfterPhones": 1, "steps": [
        {"step": "handshake"}, {"step": "motion", "seconds": )"
                            << seconds << R"(}, {"step": "close", "code": 1000}]})";
    Console console = StartConsole({"--no-discovery", "--scenario", scenario.string()});
    auto args = ConnectArgs(console);
    args.insert(args.end(), {"--motion", "synthetic"});
    EXPECT_EQ(RunApp(args), 0) << Diagnostics();
    return console;
  }

  // The app's event lines, parsed.
  std::vector<JSONPtr> Events() const {
    std::vector<JSONPtr> events;
    for (const auto& line : app_->Lines()) {
      if (line.empty() || line[0] != '{') continue;
      auto json = JSON::TryParse(line);
      EXPECT_TRUE(json && json->IsObject()) << line;
      if (json) events.push_back(json);
    }
    return events;
  }
  // The console session's events only (not the app's screens, sounds,
  // commands and script steps).
  std::vector<std::string> EventNames() const {
    // This is a list of exclusions: an app event missing from it shows up in EventNames and breaks
    // the tests that compare the exact sequence.
    static const std::vector<std::string> appEvents = {
        "OnScreenShown", "OnScreenClosed", "OnPopupPushed",  "OnPopupPopped",    "OnSoundPlayed",     "OnVibration",
        "OnCommandSent", "OnKeyboardOpened", "OnKeyboardClosed", "OnScriptStepDone", "OnScriptStepFailed",
        "Statistics", "OnConsoleDiscoveryStarted", "OnConsoleDiscoveryFailed", "OnConsoleDiscoveryFinished",
        "OpenWifiSettings", "OpenExternalAddress", "Quit"};
    std::vector<std::string> names;
    for (const auto& e : Events()) {
      const std::string name = e->GetFieldAsString("event");
      if (std::find(appEvents.begin(), appEvents.end(), name) == appEvents.end()) names.push_back(name);
    }
    return names;
  }
  // The first match in output order, or null; check it before reading fields.
  JSONPtr Event(const std::string& name) const {
    for (const auto& e : Events())
      if (e->GetFieldAsString("event") == name) return e;
    return nullptr;
  }
  std::string Diagnostics() const { return app_ ? "\nstdout:\n" + app_->Stdout() + "\nstderr:\n" + app_->Stderr() : ""; }

  // For a TLS console the certificate path is the last argument, and a test relies on that to
  // replace it.
  std::vector<std::string> ConnectArgs(const Console& console) const {
    std::vector<std::string> args = {"--headless", "--events", "--connect", console.PairingUrl(), "--protocol",
                                     console.protocol};
    if (console.tls) args.insert(args.end(), {"--pin-cert", console.certificateFile});
    return args;
  }

  // Declared before app_, so it is destroyed after it.
  kx::testing::TempDir dir_;
  std::unique_ptr<ChildProcess> app_;
  std::string serviceUrl_;
  int consoles_ = 0;
};

}  // namespace fixture
}  // namespace kx::shell_testing
