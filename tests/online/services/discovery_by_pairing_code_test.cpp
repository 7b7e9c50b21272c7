// Discovery by pairing code against the controller-service emulator: the
// real discovery manager and UDP agent on loopback, its pairing codes
// resolved by the session service over HTTP.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "json/json.h"
#include "network/console/protocol_validator.h"
#include "network/discovery/console_discovering_manager.h"
#include "network/discovery/console_discovery_agent_custom_kx.h"
#include "network/discovery/console_discovery_agent_stub.h"
#include "network/discovery/udp_test_socket.h"
#include "online/services/services_test_support.h"
#include "online/services/session_pairing_code_resolver.h"
#include "platform/engine/element.h"
#include "platform/log/log.h"

namespace kx {
namespace {

using kx::testing::UdpTestSocket;

// SetUp registers this code with the emulator, so a round for it finds a console unless a test
// sets a fault or makes the session fail.
constexpr char kPlayerCode[] = "482913";
constexpr char kNxTitle[] = "01006B58C2200000";

// One completion report of the manager. An empty error does not mean success: a round can end with
// no consoles and no error, so tests check both fields.
struct RoundResult {
  std::vector<ConsoleServer> consoles;
  std::optional<HTTPReqStateStatusCode> error;
};

// Each test gets a running online engine, a discovery manager on loopback and a UDP socket that
// plays the consoles. Reports of the manager are collected in results_, and RunRound turns them
// into one result per call.
class DiscoveryByPairingCodeTest : public online_testing::ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    Emulator().RegisterConsole({kPlayerCode, "http://127.0.0.1:9080//", "CERT-LIVING", kNxTitle, "Living room"});
    StartOnline();

    ConsoleDiscoveringManager::Options options;
    options.udp.localAddress = "127.0.0.1";
    options.udp.localPort = kx::testing::FreeUdpPort();
    // The test's socket stands where the consoles listen.
    options.udp.destinationAddress = "127.0.0.1";
    // The socket was bound when the fixture was constructed, with port 0 for a free one, so its
    // real port is already known here.
    options.udp.destinationPort = console_.port();
    options.udp.queryPeriod = std::chrono::milliseconds(100);
    // With a query every 100 ms, a round of 400 ms has room for several queries, and a round
    // nobody answers still ends quickly.
    options.udp.roundLength = std::chrono::milliseconds(400);
    // The builder captures its own copy because options is moved into the component below and is
    // gone when SetUp returns.
    const DiscoverySettings udp = options.udp;
    options.buildUdpAgent = [udp] { return std::make_unique<ConsoleDiscoveryAgentCustomKX>(udp); };
    options.buildPlatformAgent = [] { return std::make_unique<ConsoleDiscoveryAgentStub>(); };
    options.pairingCodeResolver = std::make_shared<SessionPairingCodeResolver>();
    discovery_ = engine.CreateElement("ConnectionManager");
    manager_ = discovery_->AddComponent<ConsoleDiscoveringManager>(std::move(options));
    completed_ = manager_->OnCompleted.Subscribe(
        [this](const std::vector<ConsoleServer>& consoles, const std::optional<HTTPReqStateStatusCode>& error) {
          results_.push_back(RoundResult{consoles, error});
        });
    driver.Step();
  }

  void TearDown() override {
    // The subscription goes first, because its callback writes to results_. The manager's element
    // is destroyed next, and the base TearDown stops the online services last, so discovery never
    // outlives the services that resolve its codes.
    completed_.Reset();
    Element::Destroy(discovery_);
    driver.Step();
    ServicesTest::TearDown();
  }

  // Runs one round for `code`; `answer`, when given, is what a console on
  // the network sends back to the phone's first query.
  std::optional<RoundResult> RunRound(const std::string& code, const std::string& answer = "") {
    // Results of earlier rounds stay in the list, so a new report is recognised by the count
    // growing past this value.
    const size_t before = results_.size();
    manager_->Discover(code);
    if (!answer.empty()) {
      // No frame is stepped between Discover and this wait, so the first query has to leave
      // without one.
      std::optional<kx::testing::Datagram> query = console_.Receive(2000);
      EXPECT_TRUE(query) << "no query reached the console";
      if (query) console_.SendTo(query->fromAddress, query->fromPort, answer);
    }
    // An empty return means that no report came before the limit; callers assert on it before they
    // read the round.
    if (!driver.RunUntil([&] { return results_.size() > before; }, 15)) return std::nullopt;
    EXPECT_EQ(results_.size(), before + 1) << "one report per round";
    return results_.back();
  }

  UdpTestSocket console_{"127.0.0.1", 0};
  // Both pointers are plain references into the engine: the component belongs to the element, and
  // neither may be used after TearDown destroys it.
  Element* discovery_ = nullptr;
  ConsoleDiscoveringManager* manager_ = nullptr;
  Subscription completed_;
  std::vector<RoundResult> results_;
};

TEST_F(DiscoveryByPairingCodeTest, ThePlayersCodeBecomesTheConsoleTheServiceKnows) {
  std::optional<RoundResult> round = RunRound(kPlayerCode);
  ASSERT_TRUE(round);
  EXPECT_FALSE(round->error);
  ASSERT_EQ(round->consoles.size(), 1u);
  const ConsoleServer& console = round->consoles[0];
  EXPECT_EQ(console.Protocol, "v2." + ProtocolValidator::WS_PROTOCOL_ROOT);
  EXPECT_EQ(console.PairingCode, kPlayerCode);
  EXPECT_EQ(console.PairingUrl, "http://127.0.0.1:9080");
  EXPECT_EQ(console.TlsCertificate, "CERT-LIVING");
  EXPECT_EQ(console.TitleId, kNxTitle);
  EXPECT_EQ(console.Platform, ConsoleType::NX);
  EXPECT_EQ(console.DisplayName, "Living room");
  EXPECT_FALSE(console.RequiresPunchPairing);

  // The code travelled as the pairing-info query, inside the session.
  bool asked = false;
  // The whole list is searched because opening the session is also a recorded request, so the
  // pairing query is not the first one.
  for (const auto& request : Emulator().Requests()) {
    if (request.target == std::string("/sessions/v1/pairing-info?code=") + kPlayerCode) {
      asked = true;
      EXPECT_EQ(request.method, "GET");
      EXPECT_TRUE(online_testing::RecordedHeader(request, "X-Rilo-SessionId"));
    }
  }
  EXPECT_TRUE(asked);
}

TEST_F(DiscoveryByPairingCodeTest, AFailureOfThePlayersCodeIsTheRoundsError) {
  struct Case {
    const char* what;
    const char* code;
    const char* fault;  // of the pairing-info route, or null
    HTTPReqStateStatusCode expected;
  };
  // The first case needs no fault, since 000000 was never registered and the emulator answers 404
  // by itself. The other two use the registered code, so the fault alone makes them fail.
  const Case cases[] = {
      {"unknown code", "000000", nullptr, {HttpRequestState::Finished, 404}},
      {"maintenance", kPlayerCode, "503", {HttpRequestState::Finished, 503}},
      {"malformed", kPlayerCode, "400", {HttpRequestState::Finished, 400}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Emulator().ClearFaults();
    if (c.fault) Emulator().SetFault("pairing-info", c.fault);
    // A fresh capture for each case matters because two cases share a code and would otherwise
    // find each other's log line.
    log::LogCapture capture;
    std::optional<RoundResult> round = RunRound(c.code);
    ASSERT_TRUE(round);
    EXPECT_TRUE(round->consoles.empty());
    // An empty optional never equals a value, so this also proves that an error was reported.
    EXPECT_EQ(round->error, c.expected);
    EXPECT_TRUE(capture.Has(log::Level::Error,
                            std::string("Failed to get pairing info from RILO for pairing code ") + c.code));
  }
}

// Two codes are resolved in one round, the player's and the announced 777777. The second fails
// with an error in the log, but the round must still deliver the player's console and carry no
// error.
TEST_F(DiscoveryByPairingCodeTest, AFailureForAnotherConsolesCodeIsNotReported) {
  // A console on the network announces a code the service does not know.
  const std::string answer = R"({"protocol":"v2.)" + ProtocolValidator::WS_PROTOCOL_ROOT + R"(","pairingCode":"777777"})";
  log::LogCapture capture;
  std::optional<RoundResult> round = RunRound(kPlayerCode, answer);
  ASSERT_TRUE(round);
  EXPECT_FALSE(round->error);
  ASSERT_EQ(round->consoles.size(), 1u);
  EXPECT_EQ(round->consoles[0].PairingCode, kPlayerCode);
  EXPECT_EQ(round->consoles[0].PairingUrl, "http://127.0.0.1:9080");
  EXPECT_TRUE(capture.Has(log::Level::Error, "Failed to get pairing info from RILO for pairing code 777777"));
  // The total of 2 shows that both resolutions belonged to the same round.
  EXPECT_TRUE(capture.Contains("ResolvePairingCodes - Adding promise, total: 2."));
}

// The round must still complete when the session cannot be opened. As the rejection carries no
// state or status, the empty console list is the one sign of failure.
TEST_F(DiscoveryByPairingCodeTest, WithoutAnOnlineSessionTheCodeFailsWithoutAnError) {
  // The SDK cannot make a guest user: the resolution rejects without a value.
  sdk_->FailNext(crvservices::LocalCall::CreateUser);
  std::optional<RoundResult> round = RunRound(kPlayerCode);
  ASSERT_TRUE(round);
  EXPECT_TRUE(round->consoles.empty());
  EXPECT_FALSE(round->error);
}

}  // namespace
}  // namespace kx
