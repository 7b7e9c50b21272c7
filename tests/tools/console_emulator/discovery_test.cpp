// The discovery responder answering loopback queries, as a phone's UDP agent
// would send them.
#include <gtest/gtest.h>

#include "emulator_fixture.h"
#include "socket_helpers.h"

namespace kx::console_emulator::test {
namespace {

// One UDP socket plays the phone in both directions: Query sends from it, and the emulator is
// configured to answer to its port.
class DiscoveryTest : public EmulatorTest {
 protected:
  // A phone's socket, and an emulator that answers to its port.
  ConsoleEmulator& StartAnswering(EmulatorConfig config) {
    // Each call starts from a closed socket and a zero port, because the descriptor test calls
    // this once per case and must not carry the last case's socket over.
    phone_ = Fd();
    phonePort_ = 0;
    phone_ = UdpLoopback(&phonePort_);
    EXPECT_TRUE(phone_);
    config.discovery = true;
    // Port 0 leaves the choice to the system; Query and the tests read the real number back
    // through DiscoveryPort().
    config.discoveryPort = 0;
    config.answerPort = phonePort_;
    return Start(config);
  }
  // Needs StartAnswering first, since it uses both the phone's socket and the running emulator's
  // port.
  bool Query(const std::string& text = "kx.controller.discovery") {
    return SendDatagram(phone_, "127.0.0.1", emulator_->DiscoveryPort(), text);
  }

  Fd phone_;
  uint16_t phonePort_ = 0;
};

// Compares whole answers as strings, so the order of members and the escaped slashes are part of
// what is checked.
TEST_F(DiscoveryTest, AnswersCarryTheDescriptorOfEachForm) {
  struct Case {
    const char* name;
    int version;
    bool consoleName;
    bool pairingUrl;
    std::string expected;  // with PORT for the WebSocket port
  };
  const Case cases[] = {
      {"v1 full", 1, true, true,
       R"({"consoleName":"Den","titleId":"title-x","pairingUrl":"http:\/\/127.0.0.1:PORT","protocol":"v1.kx.controller.discovery"})"},
      {"v1 without name", 1, false, true,
       R"({"titleId":"title-x","pairingUrl":"http:\/\/127.0.0.1:PORT","protocol":"v1.kx.controller.discovery"})"},
      {"v1 without url", 1, true, false,
       R"({"consoleName":"Den","titleId":"title-x","protocol":"v1.kx.controller.discovery"})"},
      {"v1 bare", 1, false, false, R"({"titleId":"title-x","protocol":"v1.kx.controller.discovery"})"},
      {"v2", 2, true, true, R"({"protocol":"v2.kx.controller.discovery","pairingCode":"654321"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EmulatorConfig config = TestConfig();
    config.discoveryVersion = c.version;
    config.answerConsoleName = c.consoleName;
    config.answerPairingUrl = c.pairingUrl;
    config.pairingCode = "654321";
    config.identity.consoleName = "Den";
    config.identity.titleId = "title-x";
    StartAnswering(config);
    ASSERT_TRUE(Query());
    std::string from;
    auto answer = ReceiveDatagram(phone_, 10000, &from);
    std::string expected = c.expected;
    if (size_t at = expected.find("PORT"); at != std::string::npos) {
      expected.replace(at, 4, std::to_string(emulator_->Port()));
    }
    EXPECT_EQ(answer.value_or("none"), expected);
    EXPECT_EQ(from, "127.0.0.1:" + std::to_string(emulator_->DiscoveryPort()));
    // The datagram can arrive before the emulator's counter is seen to change, so the count is
    // polled rather than read once.
    EXPECT_TRUE(Eventually([&] { return Summary().discoveryAnswers == 1; }));
    EXPECT_EQ(Summary().discoveryQueries, 1);
    // Each case ends its emulator before the next StartAnswering replaces it.
    emulator_->Stop();
  }
}

TEST_F(DiscoveryTest, OnlyTheExactIdentifierIsAnswered) {
  EmulatorConfig config = TestConfig();
  config.discoveryId = "test.discovery";
  StartAnswering(config);
  // Five near misses: the usual identifier that this config replaces, a trailing newline, other
  // letter case, a missing last letter and an empty datagram.
  for (const char* text : {"kx.controller.discovery", "test.discovery\n", "TEST.DISCOVERY", "test.discover", ""}) {
    ASSERT_TRUE(Query(text));
  }
  EXPECT_FALSE(ReceiveDatagram(phone_, 200)) << "no answer to a near miss";
  ASSERT_TRUE(Query("test.discovery"));
  auto answer = ReceiveDatagram(phone_, 10000);
  ASSERT_TRUE(answer);
  // The protocol member is built from the version and the configured identifier, here v1 and
  // test.discovery.
  EXPECT_NE(answer->find(R"("protocol":"v1.test.discovery")"), std::string::npos) << *answer;
  // Ignored datagrams are counted apart: the five near misses do not add to the one query.
  EXPECT_TRUE(Eventually([&] { return Summary().discoveryIgnored == 5 && Summary().discoveryQueries == 1; }));
}

TEST_F(DiscoveryTest, FloodSendsEveryAnswer) {
  EmulatorConfig config = TestConfig();
  config.discoveryFlood = 40;
  StartAnswering(config);
  ASSERT_TRUE(Query());
  // Reads until 300 ms pass in silence instead of stopping at 40, so a surplus answer would fail
  // the test as well.
  int received = 0;
  while (ReceiveDatagram(phone_, 300)) ++received;
  EXPECT_EQ(received, 40);
  EXPECT_TRUE(Eventually([&] { return Summary().discoveryAnswers == 40; }));
}

TEST_F(DiscoveryTest, EmulatorsShareTheDiscoveryPort) {
  EmulatorConfig first = TestConfig();
  first.identity.consoleName = "First";
  StartAnswering(first);
  EmulatorConfig second = TestConfig();
  second.discovery = true;
  // Asks for the very port the first emulator holds, so the start below succeeds only if both can
  // bind it.
  second.discoveryPort = emulator_->DiscoveryPort();
  second.answerPort = phonePort_;
  second.identity.consoleName = "Second";
  // A local object, because the fixture owns a single emulator and Start would replace the first
  // one.
  ConsoleEmulator other(second, DefaultScenario());
  std::string error;
  ASSERT_TRUE(other.Start(&error)) << error;
  EXPECT_EQ(other.DiscoveryPort(), emulator_->DiscoveryPort());
  other.Stop();
}

}  // namespace
}  // namespace kx::console_emulator::test
