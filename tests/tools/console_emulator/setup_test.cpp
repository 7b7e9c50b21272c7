// What the emulator is told before it runs: command lines, scenario files and
// the files shipped with it, and the program itself.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "console_emulator/config.h"
#include "console_emulator/scenario.h"
#include "json/json.h"
#include "platform/build_settings.h"
#include "testing/build_paths.h"
#include "testing/temp_dir.h"

namespace kx::console_emulator {
namespace {

// The arguments come without the program name, so an empty list stands for a start with no flags
// at all.
std::optional<CommandLine> Parse(std::vector<std::string> args, std::string* error) {
  return ParseCommandLine(args, error);
}

TEST(CommandLine, DefaultsMatchTheAppAndTheLink) {
  std::string error;
  auto cl = Parse({}, &error);
  ASSERT_TRUE(cl) << error;
  const EmulatorConfig& c = cl->config;
  EXPECT_EQ(c.discoveryId, kx::build::WS_PROTOCOL_ROOT) << "the app and the emulator must share the identifier";
  // The protocol name is put together from "v", the discovery version and the identifier, here
  // with version 1.
  EXPECT_EQ(c.EffectiveProtocol(), std::string("v1.") + kx::build::WS_PROTOCOL_ROOT);
  EXPECT_EQ(c.listenAddress, "127.0.0.1");
  EXPECT_EQ(c.port, 8080);
  EXPECT_EQ(c.path, "/smartphone");
  EXPECT_EQ(c.discoveryPort, 6000);
  EXPECT_EQ(c.answerPort, 7000);
  EXPECT_EQ(c.maxPhones, 6);
  EXPECT_EQ(c.identity.protocolVersion, 5);
  EXPECT_EQ(c.EffectiveDiscoveryBind(), "127.255.255.255") << "where the phone's default broadcast arrives";
}

TEST(CommandLine, FlagsFillTheConfiguration) {
  std::string error;
  // Both ways of giving a value are mixed here, "--port 0" as two arguments and
  // "--discovery-version=2" as one.
  auto cl = Parse({"--port", "0", "--discovery-version=2", "--discovery-id", "a.b", "--tls", "--cert-out", "/tmp/c.pem",
                   "--punch-connect", "127.0.0.1:9000", "--control-port", "0", "--connect-back-host", "localhost",
                   "--discovery-bind", "127.0.0.5", "--no-console-name", "--discovery-flood", "7", "--for", "2.5",
                   "--protocol-mismatch", "ignore", "--kx-version", "kx2019", "--protocol-version", "6",
                   "--console-name", "Den"},
                  &error);
  ASSERT_TRUE(cl) << error;
  const EmulatorConfig& c = cl->config;
  EXPECT_EQ(c.port, 0);
  EXPECT_EQ(c.EffectiveProtocol(), "v2.a.b");
  EXPECT_TRUE(c.tls);
  EXPECT_EQ(c.punchConnect, "127.0.0.1:9000");
  EXPECT_EQ(c.controlPort, 0);
  EXPECT_EQ(c.connectBackHost, "localhost");
  EXPECT_EQ(c.EffectiveDiscoveryBind(), "127.0.0.5");
  EXPECT_FALSE(c.answerConsoleName);
  EXPECT_EQ(c.discoveryFlood, 7);
  EXPECT_DOUBLE_EQ(c.forSeconds, 2.5);
  EXPECT_EQ(c.protocolMismatch, ProtocolMismatch::Ignore);
  EXPECT_EQ(c.identity.kxVersion, "kx2019");
  EXPECT_EQ(c.identity.protocolVersion, 6);
  // The set holds the identity fields that came from flags, under their member names and not the
  // flag names. ApplyConsoleBlock takes such a set to know which fields a scenario must leave
  // alone.
  EXPECT_EQ(cl->givenIdentity, (std::set<std::string>{"kxVersion", "protocolVersion", "consoleName"}));
}

TEST(CommandLine, BadArgumentsAndNonLoopbackAddressesAreRefused) {
  const std::vector<std::vector<std::string>> bad = {
      {"--bogus"},
      {"--port"},
      {"--port", "65536"},
      {"--port", "12x"},
      {"--listen", "0.0.0.0"},
      {"--listen", "192.168.1.2"},
      {"--discovery-bind", "10.0.0.5"},
      {"--punch-connect", "192.168.1.20:8080"},
      {"--punch-connect", "127.0.0.1"},
      {"--connect-back-host", "example.com"},
      {"--discovery-version", "3"},
      {"--cert", "c.pem"},
      {"--for", "-1"},
      {"--tls=yes"},
      {"--protocol-mismatch", "maybe"},
  };
  for (const auto& args : bad) {
    // The string is new for each row, so a message left over from the row before cannot satisfy
    // the check that a reason was given.
    std::string error;
    EXPECT_FALSE(Parse(args, &error)) << args[0];
    EXPECT_FALSE(error.empty());
  }
}

TEST(Scenarios, BundledFilesLoad) {
  std::filesystem::path folder = std::filesystem::path(kx::testing::SourceDir()) / "tools/console-emulator/scenarios";
  std::set<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() != ".json") continue;
    SCOPED_TRACE(entry.path().filename().string());
    found.insert(entry.path().filename().string());
    std::string error;
    auto scenario = LoadScenario(entry.path().string(), &error);
    // An ASSERT, because the lines below dereference the scenario; the trace above names the file
    // that failed to load.
    ASSERT_TRUE(scenario) << error;
    EXPECT_FALSE(scenario->steps.empty());
    EXPECT_FALSE(scenario->description.empty());
  }
  // The loop above accepts whatever it finds and would pass on an empty folder. This list catches
  // a scenario that was removed or renamed, while extra files stay allowed.
  for (const char* required : {"dance.json", "idle.json", "close_after_handshake.json", "no_pong.json",
                               "refuse_scoring.json", "protocol6.json", "menus.json"}) {
    EXPECT_TRUE(found.count(required)) << required;
  }
}

TEST(Scenarios, DanceAsksForMotionBetweenItsScreens) {
  std::string error;
  auto dance =
      LoadScenario(std::string(kx::testing::SourceDir()) + "/tools/console-emulator/scenarios/dance.json", &error);
  ASSERT_TRUE(dance) << error;
  std::vector<StepKind> kinds;
  // One kind is stored per step, so an index into kinds is also an index into dance->steps, which
  // the lines below rely on.
  for (const Step& s : dance->steps) kinds.push_back(s.kind);
  ASSERT_GE(kinds.size(), 4u);
  EXPECT_EQ(kinds.front(), StepKind::Handshake);
  auto motion = std::find(kinds.begin(), kinds.end(), StepKind::Motion);
  ASSERT_NE(motion, kinds.end());
  EXPECT_GT(dance->steps[static_cast<size_t>(motion - kinds.begin())].seconds, 0);
  bool recapAfterMotion = false;
  // The search starts one past the first motion step, so a recap screen shown before the motion
  // does not count.
  for (size_t i = static_cast<size_t>(motion - kinds.begin()) + 1; i < dance->steps.size(); ++i) {
    const Step& s = dance->steps[i];
    if (s.kind == StepKind::Send && s.message->GetFieldAsObject("setupData")->HasField("recapSetup")) {
      recapAfterMotion = true;
    }
  }
  EXPECT_TRUE(recapAfterMotion);
  EXPECT_EQ(dance->endAfterPhones, 1);
}

// Only a fragment of each message is compared, so its wording can grow around it. Places count
// from zero: "phones[1][0]" is the first step of the second phone, reported although the first
// phone's list is fine.
TEST(Scenarios, MistakesAreReportedWithTheirPlace) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"[]", "not a JSON object"},
      {R"({"stepz": []})", "no member \"stepz\""},
      {R"({"steps": [{"step": "dance"}]})", "steps[0]: unknown step \"dance\""},
      {R"({"steps": [{"step": "send", "message": {"x": 1}}]})", "needs \"message\""},
      {R"({"steps": [{"step": "wait"}]})", "needs \"seconds\""},
      {R"({"steps": [{"step": "wait", "seconds": -1}]})", "0 or more"},
      {R"({"steps": [{"step": "waitFor", "timeout": 2}]})", "needs \"class\""},
      {R"({"steps": [{"step": "close", "code": 1005}]})", "close status"},
      {R"({"steps": [{"step": "close", "code": 999}]})", "close status"},
      {R"({"steps": [{"step": "motion", "seconds": 1, "second": 2}]})", "has no member \"second\""},
      {R"({"steps": [{"step": "handshake", "answer": {"phoneId": 2}}]})", "\"answer\" has no member \"phoneId\""},
      {R"({"phones": [[{"step": "wait", "seconds": 1}], [{"step": "nope"}]]})", "phones[1][0]: unknown step"},
      {R"({"console": {"protocolVersion": "5"}})", "must be a number"},
      {R"({"console": {"titleId": "x"}})", "no member \"titleId\""},
      {R"({"endAfterPhones": 1.5})", "whole number"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(ParseScenario(c.text, &error)) << c.text;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.text << " gave: " << error;
  }
}

// Covers two rules of precedence: a phone's own list goes before the shared steps, and a flag goes
// before the console block.
TEST(Scenarios, PhonesGetTheirOwnStepsAndTheCommandLineWinsOverTheConsoleBlock) {
  std::string error;
  auto scenario = ParseScenario(R"({
      "console": {"kxVersion": "kx2018", "consoleName": "Scenario", "protocolVersion": 4},
      "steps": [{"step": "handshake"}],
      "phones": [[{"step": "wait", "seconds": 1, "delay": 0.5, "at": 2, "label": "first"}]]})",
                                &error);
  ASSERT_TRUE(scenario) << error;
  // "phones" has a single entry, so only the phone with index 0 gets steps of its own. Indexes 1
  // and 7 lie past the list and fall back to "steps", which the handshake kind below shows.
  ASSERT_EQ(scenario->StepsFor(0).size(), 1u);
  const Step& first = scenario->StepsFor(0)[0];
  EXPECT_EQ(first.label, "first");
  EXPECT_DOUBLE_EQ(first.delaySeconds, 0.5);
  EXPECT_DOUBLE_EQ(first.atSeconds, 2);
  EXPECT_EQ(scenario->StepsFor(1)[0].kind, StepKind::Handshake);
  EXPECT_EQ(scenario->StepsFor(7)[0].kind, StepKind::Handshake);

  ConsoleIdentity identity;
  identity.consoleName = "Flag";
  // Naming consoleName as given keeps "Flag" in place. The other two fields are not in the set, so
  // the block's kx2018 and 4 overwrite the defaults.
  ASSERT_TRUE(ApplyConsoleBlock(*scenario, {"consoleName"}, &identity, &error)) << error;
  EXPECT_EQ(identity.kxVersion, "kx2018");
  EXPECT_EQ(identity.protocolVersion, 4);
  EXPECT_EQ(identity.consoleName, "Flag");
}

// The program: flags in, ready lines and a summary out, exit status 0.
TEST(Program, RunsForTheGivenTimeAndWritesItsSummary) {
  std::string program = std::string(kx::testing::BinaryDir()) + "/tools/console-emulator/kx-console-emulator";
  ASSERT_TRUE(std::filesystem::exists(program)) << program;
  kx::testing::TempDir dir;
  std::string summary = dir.str() + "/summary.json";
  // Port 0 for all three sockets lets the test run beside another emulator without a clash, and
  // --for 0.3 makes the program stop by itself. Only standard output is read; the error output is
  // dropped.
  std::string command = program + " --port 0 --discovery-port 0 --control-port 0 --for 0.3 --summary-json " +
                        summary + " --scenario " + kx::testing::SourceDir() +
                        "/tools/console-emulator/scenarios/idle.json 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_TRUE(pipe);
  std::string out;
  char buffer[4096];
  // Reads until the end of the output before pclose, so the program can neither stall on a full
  // pipe nor lose its reader while it still writes the summary. The text may hold several buffers'
  // worth.
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  // pclose waits for the command and returns its wait status, where 0 means a normal exit with
  // status 0.
  int status = pclose(pipe);
  EXPECT_EQ(status, 0) << out;
  // Fragments with an address stop at the colon, because the port after it differs from run to
  // run.
  for (const char* fragment : {"listen ws://127.0.0.1:", "protocol v1.kx.controller.discovery", "discovery 127.255.255.255:",
                               "control 127.0.0.1:", "ready\n", "=== console emulator summary ===",
                               "ended by the time limit"}) {
    EXPECT_NE(out.find(fragment), std::string::npos) << fragment << "\n" << out;
  }
  // The file is opened only after pclose, when the program has exited and the summary is complete.
  std::ifstream in(summary);
  std::stringstream text;
  text << in.rdbuf();
  auto json = LightJSON::JSON::TryParse(text.str());
  ASSERT_TRUE(json) << text.str();
  EXPECT_EQ(json->GetFieldAsString("endReason"), "the time limit");

  // No --for is given: the address must be refused at the start, since a program that accepted it
  // would have no time limit to end this call.
  EXPECT_NE(system((program + " --listen 10.0.0.1 2>/dev/null >/dev/null").c_str()), 0);
}

}  // namespace
}  // namespace kx::console_emulator
