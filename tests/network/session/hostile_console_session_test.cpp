// The real session over loopback against consoles that attack it: a message
// flood larger than the queue, texts with control characters, a console
// that ignores the close, and addresses that could rewrite the upgrade.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "network/connection/test_ws_server.h"
#include "network/session/session_test_support.h"

namespace kx {
namespace {

using namespace std::chrono_literals;
using testing::SessionEventLog;
using testing::TestWsServer;

class HostileConsoleTest : public ::testing::Test {
 protected:
  ~HostileConsoleTest() override {
    events_.reset();
    engine_.reset();
  }

  void MakeSession(ConsoleNetworkManager::Settings settings) {
    settings.connectionTimeoutSeconds = 30;
    settings.connection.waitTime = 2s;
    engine_ = std::make_unique<Engine>();
    session_ = engine_->CreateElement("App")->AddComponent<ConsoleNetworkManager>(std::move(settings));
    events_ = std::make_unique<SessionEventLog>(*session_);
    Frame();
  }
  ConsoleServer ConsoleAt(uint16_t port) {
    ConsoleServer console = testing::TestConsole("http://127.0.0.1:" + std::to_string(port));
    console.Protocol = "kx";
    return console;
  }
  void Frame() { engine_->Frame(1.0 / 60); }
  bool RunUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = 20s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(2ms);
      Frame();
    }
    return true;
  }

  testing::SessionEnvironment environment_;
  log::LogCapture log_;
  std::unique_ptr<Engine> engine_;
  ConsoleNetworkManager* session_ = nullptr;
  std::unique_ptr<SessionEventLog> events_;
};

// The console sends far more than the queue holds while the frame thread
// is busy elsewhere: the queue stays within its bound, TCP holds the rest
// back, and every message arrives, in order, once frames run again.
TEST_F(HostileConsoleTest, AFloodIsHeldBackByTheQueueBoundAndNothingIsLost) {
  ConsoleNetworkManager::Settings settings;
  settings.maxQueuedMessageBytes = 1024 * 1024;
  MakeSession(settings);
  TestWsServer server;
  session_->Connect(ConsoleAt(server.port()));
  ASSERT_TRUE(RunUntil([&] { return events_->Count("OnConnectionOpened") == 1; }));

  constexpr int kMessages = 48;
  const std::string pad(256 * 1024, 'x');
  for (int i = 0; i < kMessages; ++i) {
    server.Send(R"({"__class":"KX_TriggerTransition_ConsoleCommandData","displayText":")" + std::to_string(i) +
                R"(","pad":")" + pad + "\"}");
  }
  // No frame runs: what the transport may queue is bounded.
  size_t peak = 0;
  for (int i = 0; i < 50; ++i) {
    peak = std::max(peak, session_->queuedMessageBytes());
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_GT(peak, 0u);
  EXPECT_LE(peak, settings.maxQueuedMessageBytes + pad.size() + 256);

  ASSERT_TRUE(RunUntil([&] { return events_->Count("OnTriggerTransition") == kMessages; }));
  int expected = 0;
  for (const auto& line : events_->lines()) {
    if (line.rfind("OnTriggerTransition(", 0) != 0) continue;
    EXPECT_EQ(line, "OnTriggerTransition(" + std::to_string(expected++) + ")");
  }
  EXPECT_EQ(events_->Count("OnConsoleDisconnected"), 0u);

  // Each message's log line quotes its start and its size, not all of it.
  size_t messageLines = 0;
  for (const auto& line : log_.Lines()) {
    if (line.text.find("[ConsoleNetworkManager] Update - Type Message: ") != 0) continue;
    ++messageLines;
    EXPECT_LT(line.text.size(), 1200u);
    EXPECT_NE(line.text.find(" bytes)"), std::string::npos) << line.text.substr(0, 200);
  }
  EXPECT_EQ(messageLines, static_cast<size_t>(kMessages));
}

TEST_F(HostileConsoleTest, ASmallMessageIsLoggedWhole) {
  MakeSession({});
  TestWsServer server;
  session_->Connect(ConsoleAt(server.port()));
  ASSERT_TRUE(RunUntil([&] { return events_->Count("OnConnectionOpened") == 1; }));
  server.Send(R"({"__class":"KX_Unknown","n":1})");
  ASSERT_TRUE(RunUntil([&] { return log_.Contains("Type Message: "); }));
  EXPECT_TRUE(log_.Has(log::Level::Info, R"([ConsoleNetworkManager] Update - Type Message: {"__class":"KX_Unknown","n":1})"));
}

// A console that never answers the close is ended at once by EndNow, which
// still reports the one disconnection.
TEST_F(HostileConsoleTest, EndNowReportsTheDisconnectionOfAConsoleThatIgnoresTheClose) {
  MakeSession({});
  testing::TestWsServerOptions notReading;
  notReading.keepReading = false;
  TestWsServer server(notReading);
  session_->Connect(ConsoleAt(server.port()));
  ASSERT_TRUE(RunUntil([&] { return events_->Count("OnConnectionOpened") == 1; }));
  session_->Disconnect();
  for (int i = 0; i < 20; ++i) Frame();
  EXPECT_EQ(events_->Count("OnConsoleDisconnected"), 0u) << "the close wait has not run out yet";
  session_->EndNow("The console did not answer the close");
  EXPECT_EQ(events_->Count("OnConsoleDisconnected"), 1u);
  EXPECT_EQ(session_->connectionState(), ConnectionState::Disconnected);
  EXPECT_EQ(session_->disconnectDetail().Code, 1006);
  EXPECT_EQ(session_->disconnectDetail().Cause.timeout, "close");
  for (int i = 0; i < 20; ++i) Frame();
  EXPECT_EQ(events_->Count("OnConsoleDisconnected"), 1u) << "nothing of the dropped connection follows";
  session_->EndNow("again");
  EXPECT_EQ(events_->Count("OnConsoleDisconnected"), 1u);
}

TEST_F(HostileConsoleTest, TheDisconnectDetailCarriesThePeersCloseAndTheRefusedAddress) {
  MakeSession({});
  TestWsServer server;
  session_->Connect(ConsoleAt(server.port()));
  ASSERT_TRUE(RunUntil([&] { return events_->Count("OnConnectionOpened") == 1; }));
  server.Close(4004, "full");
  ASSERT_TRUE(RunUntil([&] { return events_->Count("OnConsoleDisconnected") == 1; }));
  EXPECT_EQ(session_->disconnectDetail().Code, 4004);
  EXPECT_EQ(session_->disconnectDetail().Reason, "full");
  EXPECT_EQ(session_->disconnectDetail().Cause.stage, "peer");

  session_->Connect(testing::TestConsole("http://127.0.0.1:80\r\nX-Injected: 1"));
  ASSERT_TRUE(RunUntil([&] { return events_->Count("OnConsoleDisconnected") == 2; }));
  EXPECT_EQ(session_->disconnectDetail().Cause.stage, "address");
}

}  // namespace
}  // namespace kx
