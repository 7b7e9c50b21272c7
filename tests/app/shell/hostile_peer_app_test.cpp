// The real app against consoles that attack it, over loopback: a flood of
// large messages, texts with terminal escapes and a console that ignores the
// close. What matters is what the player's run shows: bounded logs, valid
// event lines and the one disconnection every connection ends with.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "child_process.h"
#include "json/json.h"
#include "testing/build_paths.h"
#include "testing/temp_dir.h"

namespace kx::shell_testing {
namespace {

using namespace std::chrono_literals;
using LightJSON::JSON;
using LightJSON::JSONPtr;

const std::string kApp = std::string(kx::testing::BinaryDir()) + "/src/app/shell/kinexa-controller";
const std::string kHostile = std::string(kx::testing::BinaryDir()) + "/tools/hostile-console/kx-hostile-console";
const std::string kConsole = std::string(kx::testing::BinaryDir()) + "/tools/console-emulator/kx-console-emulator";
const std::string kScenarios = std::string(kx::testing::SourceDir()) + "/tools/console-emulator/scenarios/";

class HostilePeerAppTest : public ::testing::Test {
 protected:
  // Starts a peer that prints "listen ws://HOST:PORT/..." and gives its
  // pairing URL.
  std::string StartPeer(std::vector<std::string> argv) {
    peer_ = std::make_unique<ChildProcess>(std::move(argv));
    auto line = peer_->WaitForLine("listen ", 60s);
    EXPECT_TRUE(line) << peer_->Stderr();
    if (!line) return "";
    const std::string url = line->substr(line->find("://") + 3);
    return "http://" + url.substr(0, url.find('/'));
  }

  int RunApp(std::vector<std::string> args) {
    args.insert(args.begin(), kApp);
    app_ = std::make_unique<ChildProcess>(
        args, std::vector<std::string>{"XDG_DATA_HOME=" + (dir_.path() / "data").string(),
                                       "XDG_CACHE_HOME=" + (dir_.path() / "cache").string()});
    app_->CloseStdin();
    auto status = app_->Wait(120s);
    EXPECT_TRUE(status) << "still running";
    return status.value_or(-1);
  }

  std::vector<JSONPtr> Events(const std::string& name) const {
    std::vector<JSONPtr> events;
    for (const auto& line : app_->Lines()) {
      if (line.empty() || line[0] != '{') continue;
      JSONPtr json = JSON::TryParse(line);
      EXPECT_TRUE(json && json->IsObject()) << line.substr(0, 200);
      if (json && json->GetFieldAsString("event") == name) events.push_back(json);
    }
    return events;
  }

  testing::TempDir dir_;
  std::unique_ptr<ChildProcess> peer_;
  std::unique_ptr<ChildProcess> app_;
};

TEST_F(HostilePeerAppTest, AFloodOfLargeMessagesKeepsTheLogBoundedAndEndsWithOneDisconnection) {
  const std::string url = StartPeer({kHostile, "--flood", "1000000"});
  RunApp({"--headless", "--events", "--connect", url, "--protocol", "kx", "--for", "3"});
  peer_->Signal(SIGTERM);
  ASSERT_TRUE(peer_->Wait(20s));
  auto sent = peer_->WaitForLine("sent ", 0ms);
  ASSERT_TRUE(sent);
  const long long messages = std::stoll(sent->substr(5));
  EXPECT_GT(messages, 10) << *sent;
  // About a kilobyte per message, not a megabyte.
  EXPECT_LT(app_->Stderr().size(), static_cast<size_t>(messages) * 4096 + 1024 * 1024) << *sent;
  EXPECT_EQ(Events("OnConsoleDisconnected").size(), 1u);
}

TEST_F(HostilePeerAppTest, ControlCharactersFromTheConsoleNeverReachTheOutputRaw) {
  const std::string url = StartPeer({kHostile, "--control-text"});
  RunApp({"--headless", "--events", "--connect", url, "--protocol", "kx", "--for", "2"});
  const std::string out = app_->Stdout();
  const std::string err = app_->Stderr();
  for (const std::string* stream : {&out, &err}) {
    EXPECT_EQ(stream->find('\x1b'), std::string::npos);
    EXPECT_EQ(stream->find('\0'), std::string::npos);
    EXPECT_EQ(stream->find('\r'), std::string::npos);
  }
  auto transitions = Events("OnTriggerTransition");
  ASSERT_EQ(transitions.size(), 1u) << out;
  // The text itself is kept, written as JSON requires.
  EXPECT_NE(out.find(R"("displayText":"a\u0000\u001b[31mred\u001b[0m\r\nInjected: line")"), std::string::npos) << out;
  EXPECT_THAT(err, ::testing::Not(::testing::HasSubstr("\nInjected")));
}

// The console stops reading, so it never answers the close of the run's
// end: the run still ends within its close wait, with the disconnection.
TEST_F(HostilePeerAppTest, AConsoleThatIgnoresTheCloseStillEndsWithTheDisconnection) {
  const std::string url = StartPeer({kConsole, "--port", "0", "--no-discovery", "--scenario", kScenarios + "no_pong.json"});
  auto protocol = peer_->WaitForLine("protocol ", 10s);
  ASSERT_TRUE(protocol);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(RunApp({"--headless", "--events", "--connect", url, "--protocol", protocol->substr(9), "--for", "1"}), 0)
      << app_->Stderr();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 15s);
  auto disconnections = Events("OnConsoleDisconnected");
  ASSERT_EQ(disconnections.size(), 1u) << app_->Stdout();
  EXPECT_EQ(disconnections[0]->GetFieldAsString("timeout"), "close");
  EXPECT_TRUE(disconnections[0]->GetFieldAsBool("hadConnection"));
  // It is the last session event but the long-press reset that follows it.
  std::vector<std::string> names;
  for (const auto& line : app_->Lines())
    if (JSONPtr json = JSON::TryParse(line); json && json->IsObject()) names.push_back(json->GetFieldAsString("event"));
  ASSERT_GE(names.size(), 2u);
  EXPECT_EQ(names[names.size() - 2], "OnConsoleDisconnected");
  peer_->Signal(SIGTERM);
  peer_->Wait(20s);
}

}  // namespace
}  // namespace kx::shell_testing
