// The relay answering other phones' queries for the connected console.
#include "network/discovery/discovery_relay.h"

#include <gtest/gtest.h>

#include "discovery_test_support.h"
#include "network/console/test_consoles.h"
#include "json/json.h"
#include "network/discovery/console_discovery_agent_custom_kx.h"
#include "network/session/console_network_manager.h"
#include "platform/storage/app_folders.h"
#include "platform/storage/player_prefs.h"
#include "testing/temp_dir.h"

namespace kx {
namespace {

using testing::UdpTestSocket;

// Runs a DiscoveryRelay on a headless engine and talks to it over real loopback UDP, with phone_
// as the other phone. A fake session supplies the console and the events: the tests set the
// console first, then raise connected, after which the relay has a socket and LocalPort gives the
// port that Ask sends to. Listen port 0 lets the system pick a free port, so that port is read
// back after the connection. The last test puts a real ConsoleNetworkManager and an emulator in
// the fake's place.
const std::string kQuery = "kx.controller.discovery";

class FakeRelaySession : public IDiscoveryRelaySession {
 public:
  Subscription SubscribeConsoleConnected(std::function<void()> handler) override {
    return connected.Subscribe(std::move(handler));
  }
  Subscription SubscribeConsoleDisconnected(std::function<void()> handler) override {
    return disconnected.Subscribe(std::move(handler));
  }
  std::optional<ConsoleServer> SessionConsole() const override { return console; }

  Event<> connected;
  Event<> disconnected;
  std::optional<ConsoleServer> console;
};

ConsoleServer LivingRoom() {
  return testing::UrlConsole("v1.kx.controller.discovery", "http://127.0.0.5:8080", ConsoleType::PS4, "KXPA21001",
                             "Living room");
}

class DiscoveryRelayTest : public ::testing::Test {
 protected:
  void SetUp() override { log::SetStderrLevel(log::Level::Warning); }
  void TearDown() override { log::SetStderrLevel(log::Level::Info); }

  DiscoveryRelay& StartRelay(uint16_t listenPort, uint16_t replyPort) {
    DiscoveryRelaySettings settings;
    settings.listenAddress = "127.0.0.1";
    settings.listenPort = listenPort;
    settings.replyPort = replyPort;
    relay_ = engine_.CreateElement("Relay")->AddComponent<DiscoveryRelay>(settings, session_);
    driver_.Step();
    return *relay_;
  }
  // The query (or anything else) from the other phone; the reply, if any.
  std::optional<testing::Datagram> Ask(const std::string& bytes, int waitMs = 2000) {
    // relay_ has to be listening here, as the port comes from it; checks for silence pass a short
    // wait, because silence uses up the whole of it.
    EXPECT_TRUE(phone_.SendTo("127.0.0.1", relay_->LocalPort(), bytes));
    return phone_.Receive(waitMs);
  }

  log::LogCapture log_;
  Engine engine_;
  HeadlessDriver driver_{engine_};
  std::shared_ptr<FakeRelaySession> session_ = std::make_shared<FakeRelaySession>();
  DiscoveryRelay* relay_ = nullptr;
  UdpTestSocket phone_;
};

TEST_F(DiscoveryRelayTest, AnswersExactQueriesOnlyWhileConnected) {
  DiscoveryRelay& relay = StartRelay(0, phone_.port());
  EXPECT_FALSE(relay.IsListening());

  session_->console = LivingRoom();
  session_->connected.Raise();
  EXPECT_TRUE(log_.Has(log::Level::Info, "Starting discovery relay server"));
  ASSERT_TRUE(relay.IsListening());
  // Kept because the test sends to this port again after the relay has closed its socket.
  const uint16_t port = relay.LocalPort();

  auto reply = Ask(kQuery);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->bytes,
            R"({"consoleName":"Living room","titleId":"KXPA21001","pairingUrl":"http:\/\/127.0.0.5:8080",)"
            R"("protocol":"v1.kx.controller.discovery"})");
  EXPECT_EQ(reply->fromPort, port);
  EXPECT_EQ(reply->fromAddress, "127.0.0.1");
  // Answers keep coming, one per query.
  ASSERT_TRUE(Ask(kQuery));

  for (const std::string& nearMiss : {kQuery + "\n", kQuery + " ", std::string("KX.CONTROLLER.DISCOVERY"), std::string("kx.controller"),
                                      std::string(""), "v1." + kQuery}) {
    EXPECT_FALSE(Ask(nearMiss, 150)) << "answered \"" << nearMiss << "\"";
  }
  // Every datagram counts as traffic, answered or not (the self-test's view).
  EXPECT_EQ(relay.DatagramsReceived(), 8u);

  session_->disconnected.Raise();
  EXPECT_TRUE(log_.Has(log::Level::Info, "Stopping discovery relay server"));
  EXPECT_FALSE(relay.IsListening());
  EXPECT_TRUE(phone_.SendTo("127.0.0.1", port, kQuery));
  EXPECT_FALSE(phone_.Receive(200)) << "silent after the close";
}

TEST_F(DiscoveryRelayTest, EachConnectionHasAFreshSocketAndItsOwnConsole) {
  DiscoveryRelay& relay = StartRelay(0, phone_.port());
  session_->console = LivingRoom();
  session_->connected.Raise();
  ASSERT_TRUE(Ask(kQuery));
  session_->disconnected.Raise();

  // A console found by pairing code: the reply carries only the code.
  ConsoleServer byCode = ConsoleServer::BuildFromPairingCode("482913");
  // The URL is set as well, and the exact comparison below shows that it stays out of the reply.
  byCode.PairingUrl = "https://127.0.0.7:4443";
  session_->console = byCode;
  session_->connected.Raise();
  ASSERT_TRUE(relay.IsListening());
  auto reply = Ask(kQuery);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->bytes, R"({"protocol":"v2.kx.controller.discovery","pairingCode":"482913"})");

  // A second connected event without a close in between replaces the socket.
  session_->console = LivingRoom();
  session_->connected.Raise();
  reply = Ask(kQuery);
  ASSERT_TRUE(reply);
  EXPECT_NE(reply->bytes.find("Living room"), std::string::npos);
}

TEST_F(DiscoveryRelayTest, APortThatCannotBeBoundLeavesTheSessionAlone) {
  // Holds the port for the whole test, so the relay's bind fails when connected is raised.
  UdpTestSocket holder("127.0.0.1", 0);
  DiscoveryRelay& relay = StartRelay(holder.port(), phone_.port());
  session_->console = LivingRoom();
  session_->connected.Raise();
  EXPECT_FALSE(relay.IsListening());
  // The match stops at the colon, since the reason for the failure follows and can differ by
  // platform.
  EXPECT_TRUE(log_.Contains("[DiscoveryRelay] HandleOnConsoleConnected - Failed to start discovery relay server on "
                            "port " +
                            std::to_string(holder.port()) + ": "));
  session_->disconnected.Raise();
  EXPECT_TRUE(log_.Has(log::Level::Info, "Stopping discovery relay server"));
}

TEST_F(DiscoveryRelayTest, DestroyingTheRelayClosesItsSocket) {
  DiscoveryRelay& relay = StartRelay(0, phone_.port());
  session_->console = LivingRoom();
  session_->connected.Raise();
  // Read before the destroy, because relay must not be used once the step has run.
  const uint16_t port = relay.LocalPort();
  Component::Destroy(&relay);
  driver_.Step();
  // A handler left behind would call into the destroyed component at the next raise.
  EXPECT_EQ(session_->connected.handlerCount(), 0u);
  EXPECT_EQ(session_->disconnected.handlerCount(), 0u);
  phone_.SendTo("127.0.0.1", port, kQuery);
  EXPECT_FALSE(phone_.Receive(200));
}

TEST_F(DiscoveryRelayTest, ASecondPhoneDiscoversTheConsoleThroughTheRelay) {
  // Each side needs the other's port: the agent's is picked here and given to the relay, while 0
  // stands in for the relay's until the connection has bound a socket.
  auto settings = testing::LoopbackSettings("127.0.0.1", 0, std::chrono::milliseconds(500));
  DiscoveryRelay& relay = StartRelay(0, settings.localPort);
  session_->console = LivingRoom();
  session_->connected.Raise();
  settings.destinationPort = relay.LocalPort();

  ConsoleDiscoveryAgentCustomKX agent(settings);
  testing::AgentRecorder recorder(agent);
  agent.Discover();
  ASSERT_TRUE(recorder.UpdateUntilCompleted());
  // At one query per 100 ms a 500 ms round can draw about five replies, yet the console is
  // reported once.
  ASSERT_EQ(recorder.round.reported.size(), 1u);
  EXPECT_EQ(recorder.round.reported[0], LivingRoom());
}

// The relay following the app's real session, connected to an emulated
// console over WebSocket.
TEST_F(DiscoveryRelayTest, FollowsTheConsoleSession) {
  testing::TempDir prefs;
  // The path is switched before the reset, so that the next PlayerPrefs instance works in the
  // temporary directory instead of the usual one.
  platform::AppFolders::SetPersistentDataPath(prefs.path());
  platform::PlayerPrefs::ResetInstance();

  auto config = testing::AnsweringEmulator(1);
  // The emulator's own responder is off, so a reply can come from the relay alone and the answer
  // port of 1 is not used.
  config.discovery = false;
  auto emulator = testing::StartEmulator(config);
  auto* session = engine_.CreateElement("Session")->AddComponent<ConsoleNetworkManager>();
  DiscoveryRelaySettings settings;
  settings.listenAddress = "127.0.0.1";
  settings.listenPort = 0;
  settings.replyPort = phone_.port();
  // No session is handed over here: the relay has to find the session component created above by
  // itself.
  relay_ = engine_.CreateElement("Relay")->AddComponent<DiscoveryRelay>(settings);
  driver_.Step();

  ConsoleServer console = testing::UrlConsole("v1.kx.controller.discovery", emulator->AnnouncedPairingUrl(),
                                              ConsoleType::PS4, "KXPE22002", "Emulated console");
  session->Connect(console);
  ASSERT_TRUE(driver_.RunUntil([&] { return relay_->IsListening(); }, 15));
  auto reply = Ask(kQuery);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->bytes, LightJSON::JSON::Stringify(console.ToJson()));

  session->Disconnect();
  ASSERT_TRUE(driver_.RunUntil([&] { return !relay_->IsListening(); }, 15));
  emulator->Stop();
  // The session goes before the preferences are reset, and the path is restored last, while prefs
  // still keeps its directory.
  Element::Destroy(session->element());
  driver_.Step();
  platform::PlayerPrefs::ResetInstance();
  platform::AppFolders::Reset();
}

}  // namespace
}  // namespace kx
