// The real kinexa-controller binary against the real emulators, over
// loopback: sessions established, ended by either side and refused,
// discovery by broadcast and by pairing code, commands typed on stdin, and
// the pictures a headless run writes.
#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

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
#include "testing/temp_dir.h"

namespace kx::shell_testing {
namespace {

using namespace std::chrono_literals;
using LightJSON::JSON;
using LightJSON::JSONPtr;
namespace fs = std::filesystem;

const std::string kApp = std::string(KX_BINARY_DIR) + "/src/app/shell/kinexa-controller";
const std::string kConsole = std::string(KX_BINARY_DIR) + "/tools/console-emulator/kx-console-emulator";
const std::string kService = std::string(KX_BINARY_DIR) + "/tools/service-emulator/kx-service-emulator";
const std::string kScenarios = std::string(KX_SOURCE_DIR) + "/tools/console-emulator/scenarios/";
constexpr char kV1[] = "v1.kx.controller.discovery";
constexpr char kV2[] = "v2.kx.controller.discovery";

// Generous: sanitizer builds start slowly.
constexpr auto kStartLimit = 60s;
constexpr auto kRunLimit = 120s;

uint16_t FreePort(int type) {
  int fd = socket(AF_INET, type, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// A console emulator started and ready, with what it printed about itself.
struct Console {
  std::unique_ptr<ChildProcess> process;
  std::string authority;  // host:port of the WebSocket server
  std::string protocol;
  std::string certificateFile;
  uint16_t discoveryPort = 0;
  bool tls = false;

  std::string PairingUrl() const { return (tls ? "https://" : "http://") + authority; }
  // Stops it and gives its summary.
  std::string Summary() {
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
    std::vector<std::string> argv = {kConsole, "--port", "0", "--close-timeout", "2"};
    if (tls) {
      console.certificateFile = (dir_.path() / ("console" + std::to_string(consoles_++) + ".pem")).string();
      argv.insert(argv.end(), {"--tls", "--cert-out", console.certificateFile});
    }
    argv.insert(argv.end(), args.begin(), args.end());
    console.process = std::make_unique<ChildProcess>(argv);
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
    std::ofstream(file) << consolesJson;
    auto service = std::make_unique<ChildProcess>(
        std::vector<std::string>{kService, "--port", "0", "--consoles", file.string()});
    auto line = service->WaitForLine("listening on ", kStartLimit);
    EXPECT_TRUE(line) << service->Stderr();
    if (line) serviceUrl_ = line->substr(std::string("listening on ").size()) + "/";
    return service;
  }

  // The app with its files in the test's folder; stdin stays open.
  std::unique_ptr<ChildProcess> StartApp(std::vector<std::string> args) {
    args.insert(args.begin(), kApp);
    return std::make_unique<ChildProcess>(
        args, std::vector<std::string>{"XDG_DATA_HOME=" + (dir_.path() / "data").string(),
                                       "XDG_CACHE_HOME=" + (dir_.path() / "cache").string()});
  }

  // Runs the app to its end: the exit status.
  int RunApp(std::vector<std::string> args) {
    app_ = StartApp(std::move(args));
    app_->CloseStdin();
    auto status = app_->Wait(kRunLimit);
    EXPECT_TRUE(status) << "still running\n" << app_->Stderr();
    return status.value_or(-1);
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
  std::vector<std::string> EventNames() const {
    std::vector<std::string> names;
    for (const auto& e : Events()) names.push_back(e->GetFieldAsString("event"));
    return names;
  }
  JSONPtr Event(const std::string& name) const {
    for (const auto& e : Events())
      if (e->GetFieldAsString("event") == name) return e;
    return nullptr;
  }
  std::string Diagnostics() const { return app_ ? "\nstdout:\n" + app_->Stdout() + "\nstderr:\n" + app_->Stderr() : ""; }

  std::vector<std::string> ConnectArgs(const Console& console) const {
    std::vector<std::string> args = {"--headless", "--events", "--connect", console.PairingUrl(), "--protocol",
                                     console.protocol};
    if (console.tls) args.insert(args.end(), {"--pin-cert", console.certificateFile});
    return args;
  }

  kx::testing::TempDir dir_;
  std::unique_ptr<ChildProcess> app_;
  std::string serviceUrl_;
  int consoles_ = 0;
};

TEST_F(AppProcessTest, ASessionOverPinnedTlsCarriesCommandsAndEndsCleanlyOnASignal) {
  Console console = StartConsole({"--no-discovery", "--scenario", kScenarios + "idle.json"}, /*tls=*/true);
  auto args = ConnectArgs(console);
  args.insert(args.end(), {"--motion", "synthetic"});
  app_ = StartApp(args);
  ASSERT_TRUE(app_->WaitForLine("\"OnConsoleConnected\"", kRunLimit)) << Diagnostics();
  // A command goes through; a line that is no JSON is dropped without harm.
  ASSERT_TRUE(app_->Write("this is not json\n{\"root\":{\"__class\":\"KX_SwipeInput_PhoneCommandData\","
                          "\"direction\":\"LEFT\"}}\n"));
  std::this_thread::sleep_for(1s);
  app_->Signal(SIGTERM);
  auto status = app_->Wait(kRunLimit);
  ASSERT_TRUE(status) << Diagnostics();
  EXPECT_EQ(*status, 0) << Diagnostics();

  EXPECT_THAT(EventNames(), ::testing::ElementsAre("OnConnectionOpened", "OnConsoleConnected",
                                                   "OnConsoleDisconnected", "OnLongPressEnabled"));
  JSONPtr connected = Event("OnConsoleConnected");
  EXPECT_EQ(JSON::Stringify(connected),
            R"({"event":"OnConsoleConnected","gameVersion":2022,"titleID":"KXPA22001","protocolVersion":5,)"
            R"("platformName":"PS4","consoleName":"Kinexa Console Emulator"})");
  EXPECT_EQ(JSON::Stringify(Event("OnConsoleDisconnected")),
            R"({"event":"OnConsoleDisconnected","errorMessage":"You are disconnected","hadConnection":true,)"
            R"("closeCode":1001,"closeReason":"CLOSE_GOING_AWAY","stage":"local"})");
  EXPECT_THAT(app_->Stderr(), ::testing::HasSubstr("Not a JSON object, not sent: this is not json"));

  const std::string summary = console.Summary();
  EXPECT_THAT(summary, ::testing::HasSubstr("handshake: completed"));
  EXPECT_THAT(summary, ::testing::HasSubstr("KX_SwipeInput_PhoneCommandData"));
  EXPECT_THAT(summary, ::testing::HasSubstr("closed by the phone: 1001 \"CLOSE_GOING_AWAY\""));
}

TEST_F(AppProcessTest, TheConsoleClosingEndsTheRunWithTheDisconnectionLine) {
  Console console = StartConsole({"--no-discovery", "--scenario", kScenarios + "close_after_handshake.json"});
  EXPECT_EQ(RunApp(ConnectArgs(console)), 0) << "the session was established" << Diagnostics();
  JSONPtr disconnected = Event("OnConsoleDisconnected");
  ASSERT_TRUE(disconnected) << Diagnostics();
  EXPECT_EQ(disconnected->GetFieldAsString("errorMessage"), "You are disconnected");
  EXPECT_TRUE(disconnected->GetFieldAsBool("hadConnection"));
  EXPECT_TRUE(Event("OnConsoleConnected"));
  console.Summary();
}

TEST_F(AppProcessTest, AConsoleWithAnotherKeyIsRefusedWithTheTlsVerdict) {
  Console pinned = StartConsole({"--no-discovery"}, /*tls=*/true);
  Console other = StartConsole({"--no-discovery"}, /*tls=*/true);
  auto args = ConnectArgs(other);
  args.back() = pinned.certificateFile;  // --pin-cert of the wrong console
  EXPECT_EQ(RunApp(args), 1) << Diagnostics();
  JSONPtr disconnected = Event("OnConsoleDisconnected");
  ASSERT_TRUE(disconnected) << Diagnostics();
  EXPECT_EQ(disconnected->GetFieldAsNumber("closeCode"), 1015);
  EXPECT_EQ(disconnected->GetFieldAsString("tlsVerdict"), "pin-mismatch");
  EXPECT_THAT(app_->Stderr(), ::testing::HasSubstr(", TLS pin-mismatch)"));
  pinned.Summary();
  other.Summary();
}

TEST_F(AppProcessTest, MotionStreamsWhileTheGameAsks) {
  // A short dance: the game asks for motion for two seconds, then ends.
  const fs::path scenario = dir_.path() / "short_dance.json";
  std::ofstream(scenario) << R"({"name": "short", "endAfterPhones": 1, "steps": [
      {"step": "handshake"}, {"step": "motion", "seconds": 2}, {"step": "close", "code": 1000}]})";
  Console console = StartConsole({"--no-discovery", "--scenario", scenario.string()});
  auto args = ConnectArgs(console);
  args.insert(args.end(), {"--motion", "synthetic"});
  EXPECT_EQ(RunApp(args), 0) << Diagnostics();
  EXPECT_THAT(EventNames(), ::testing::IsSupersetOf({"OnShouldStartAccelerometer", "OnShouldStopAccelerometer"}));
  const std::string summary = console.Summary();
  EXPECT_THAT(summary, ::testing::HasSubstr("timeStamp continuous"));
  EXPECT_THAT(summary, ::testing::Not(::testing::HasSubstr(" 0 batches"))) << summary;
}

struct RefusalCase {
  const char* name;
  // Console emulator arguments; empty: nothing listens at the address.
  std::vector<std::string> console;
  const char* protocol;  // empty: the console's own
  // The cause the event line and the stderr line carry.
  const char* stage;
  int httpStatus;  // 0: none
};

class RefusalTest : public AppProcessTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusalTest, ARefusedConnectionExitsNonZeroWithOneDisconnection) {
  const RefusalCase& c = GetParam();
  std::vector<std::string> args;
  Console console;
  if (c.console.empty()) {
    args = {"--headless", "--events", "--connect", "http://127.0.0.1:" + std::to_string(FreePort(SOCK_STREAM)),
            "--protocol", kV1};
  } else {
    console = StartConsole(c.console);
    if (*c.protocol) console.protocol = c.protocol;
    args = ConnectArgs(console);
  }
  EXPECT_EQ(RunApp(args), 1) << Diagnostics();
  EXPECT_THAT(EventNames(), ::testing::ElementsAre("OnConsoleDisconnected", "OnLongPressEnabled")) << Diagnostics();
  JSONPtr disconnected = Event("OnConsoleDisconnected");
  ASSERT_TRUE(disconnected);
  EXPECT_FALSE(disconnected->GetFieldAsBool("hadConnection", true));
  // The player's text says little; the extra fields and one stderr line say why.
  EXPECT_EQ(disconnected->GetFieldAsString("errorMessage"), "You are disconnected");
  EXPECT_EQ(disconnected->GetFieldAsNumber("closeCode"), 1006);
  EXPECT_EQ(disconnected->GetFieldAsString("stage"), c.stage);
  EXPECT_EQ(disconnected->GetFieldAsNumber("httpStatus"), c.httpStatus);
  const std::string reason = disconnected->GetFieldAsString("closeReason");
  EXPECT_FALSE(reason.empty());
  EXPECT_THAT(app_->Stderr(), ::testing::HasSubstr("kinexa-controller: no session: " + reason + " (close 1006"));
  if (console.process) console.Summary();
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusalTest,
                         ::testing::Values(RefusalCase{"NothingListens", {}, "", "connect", 0},
                                           RefusalCase{"AnotherProtocol", {"--no-discovery"}, "v9.another.protocol",
                                                       "upgrade", 400}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AppProcessTest, DiscoveryOnTheLoopbackBroadcastFindsAndConnectsToTheConsole) {
  const uint16_t phonePort = FreePort(SOCK_DGRAM);
  Console console = StartConsole({"--discovery-port", "0", "--discovery-bind", "127.255.255.255", "--answer-port",
                                  std::to_string(phonePort), "--scenario", kScenarios + "close_after_handshake.json"});
  ASSERT_NE(console.discoveryPort, 0);
  EXPECT_EQ(RunApp({"--headless", "--events", "--discover", "--connect-first", "--discovery-port",
                    std::to_string(console.discoveryPort), "--discovery-local-port", std::to_string(phonePort)}),
            0)
      << Diagnostics();
  JSONPtr discovery = Event("OnDiscoveryCompleted");
  ASSERT_TRUE(discovery) << Diagnostics();
  auto consoles = discovery->GetFieldAsArray("consoles");
  ASSERT_EQ(consoles.size(), 1u);
  EXPECT_EQ(consoles[0]->GetFieldAsString("PairingUrl"), console.PairingUrl());
  EXPECT_EQ(consoles[0]->GetFieldAsString("Protocol"), kV1);
  EXPECT_TRUE(Event("OnConsoleConnected")) << Diagnostics();
  console.Summary();
}

struct PairingCase {
  const char* name;
  const char* typedCode;
  int exitStatus;
  int errorStatus;  // of errorCodeTest; 0: none
};

class PairingCodeTest : public AppProcessTest, public ::testing::WithParamInterface<PairingCase> {};

TEST_P(PairingCodeTest, TheServiceResolvesTheCodeToTheConsole) {
  const PairingCase& c = GetParam();
  Console console = StartConsole({"--no-discovery", "--protocol", kV2, "--scenario", kScenarios + "idle.json"},
                                 /*tls=*/true);
  JSONPtr entry = JSON::Object();
  entry->SetField("pairingCode", "424242");
  entry->SetField("pairingUrl", console.PairingUrl());
  entry->SetField("tlsCertificate", ReadText(console.certificateFile));
  entry->SetField("titleId", "KXPA22001");
  entry->SetField("displayName", "Living room");
  auto service = StartService(JSON::Stringify(entry));
  ASSERT_FALSE(serviceUrl_.empty());

  // Nothing answers the broadcast: only the code can find the console.
  const uint16_t phonePort = FreePort(SOCK_DGRAM);
  const int status = RunApp({"--headless", "--events", "--discover", "--pairing-code", c.typedCode, "--connect-first",
                             "--service-url", serviceUrl_, "--discovery-port", std::to_string(FreePort(SOCK_DGRAM)),
                             "--discovery-local-port", std::to_string(phonePort), "--for", "9"});
  EXPECT_EQ(status, c.exitStatus) << Diagnostics();
  JSONPtr discovery = Event("OnDiscoveryCompleted");
  ASSERT_TRUE(discovery) << Diagnostics();
  auto consoles = discovery->GetFieldAsArray("consoles");
  if (c.errorStatus == 0) {
    ASSERT_EQ(consoles.size(), 1u) << Diagnostics();
    EXPECT_EQ(consoles[0]->GetFieldAsString("PairingCode"), "424242");
    EXPECT_EQ(consoles[0]->GetFieldAsString("DisplayName"), "Living room");
    EXPECT_EQ(consoles[0]->GetFieldAsString("PairingUrl"), console.PairingUrl());
    EXPECT_TRUE(discovery->GetField("errorCodeTest")->IsNull());
    EXPECT_TRUE(Event("OnConsoleConnected")) << Diagnostics();
    EXPECT_THAT(console.Summary(), ::testing::HasSubstr("closed by the phone: 1001"));
  } else {
    EXPECT_TRUE(consoles.empty());
    JSONPtr error = discovery->GetFieldAsObject("errorCodeTest");
    EXPECT_EQ(error->GetFieldAsNumber("statusCode"), c.errorStatus) << Diagnostics();
    EXPECT_FALSE(Event("OnConnectionOpened"));
    console.Summary();
  }
  service->Signal(SIGTERM);
}

INSTANTIATE_TEST_SUITE_P(Cases, PairingCodeTest,
                         ::testing::Values(PairingCase{"Registered", "424242", 0, 0},
                                           PairingCase{"Unknown", "999999", 1, 404}),
                         [](const auto& info) { return std::string(info.param.name); });

bool IsPng(const fs::path& file) {
  const std::string bytes = ReadText(file);
  return bytes.size() > 8 && bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0;
}

TEST_F(AppProcessTest, AHeadlessScreenshotIsWritten) {
  const fs::path shot = dir_.path() / "shots" / "phone.png";
  fs::create_directories(shot.parent_path());
  EXPECT_EQ(RunApp({"--headless", "--screenshot", shot.string(), "--after", "0.5"}), 0) << Diagnostics();
  EXPECT_TRUE(IsPng(shot)) << Diagnostics();

  // A folder that does not exist cannot hold it: the run says so.
  EXPECT_EQ(RunApp({"--headless", "--screenshot", (dir_.path() / "no" / "such" / "x.png").string(), "--after", "0"}),
            1);
}

TEST_F(AppProcessTest, TheGalleryHasAPictureOfEveryTemplate) {
  const fs::path out = dir_.path() / "gallery";
  EXPECT_EQ(RunApp({"--headless", "--gallery", out.string()}), 0) << Diagnostics();
  size_t templates = 0;
  for (const auto& entry : fs::directory_iterator(std::string(KX_SOURCE_DIR) + "/assets/layouts")) {
    if (entry.path().extension() != ".json") continue;
    ++templates;
    const fs::path picture = out / (entry.path().stem().string() + ".png");
    EXPECT_TRUE(IsPng(picture)) << picture;
  }
  EXPECT_GT(templates, 0u);
}

TEST_F(AppProcessTest, ABadCommandLineExitsTwoWithTheReason) {
  EXPECT_EQ(RunApp({"--headless", "--connect", "http://127.0.0.1:8080"}), 2);
  EXPECT_THAT(app_->Stderr(), ::testing::HasSubstr("--connect needs --protocol"));
  EXPECT_EQ(RunApp({"--headless", "--connect", "http://127.0.0.1:8080", "--protocol", kV1, "--pin-cert",
                    (dir_.path() / "missing.pem").string()}),
            2);
  EXPECT_THAT(app_->Stderr(), ::testing::HasSubstr("--pin-cert: cannot read"));
  EXPECT_EQ(RunApp({"--help"}), 0);
  EXPECT_THAT(app_->Stdout(), ::testing::HasSubstr("usage: kinexa-controller"));
}

}  // namespace
}  // namespace kx::shell_testing
