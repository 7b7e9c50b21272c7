// The UDP agent against console emulators and hand-made consoles, all on
// loopback.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "discovery_test_support.h"
#include "network/discovery/console_discovery_agent_custom_kx.h"

namespace kx {
namespace {

using testing::AgentRecorder;
using testing::AnsweringEmulator;
using testing::LoopbackSettings;
using testing::StartEmulator;
using testing::UdpTestSocket;

// Runs whole discovery rounds of the agent over real loopback sockets. A test chooses its ports
// with LoopbackSettings, starts the answering side, attaches an AgentRecorder to the agent and
// then calls Discover. Consoles and the round's completion reach the recorder through Update, so
// tests that send answers by hand wait a moment and then call Update once. The emulator tests let
// UpdateUntilCompleted carry the round to its end, while the hand-fed ones stop it with Cancel.
// Exact log lines are checked too, so changing their wording breaks tests here.
const std::string kV1 = "v1.kx.controller.discovery";

class UdpAgentTest : public ::testing::Test {
 protected:
  // The stderr level is process-wide, so TearDown has to put Info back for the tests that follow.
  void SetUp() override { log::SetStderrLevel(log::Level::Warning); }
  void TearDown() override { log::SetStderrLevel(log::Level::Info); }
  // Tests find Info lines here although stderr is set to Warning, so the capture does not depend
  // on the stderr level.
  log::LogCapture log_;
};

TEST_F(UdpAgentTest, TheQueryIsTheIdentifierSentFromThePhonesPortEveryPeriod) {
  UdpTestSocket console;
  // The console socket is bound first because its system-chosen port is the agent's destination. A
  // round of 450 ms leaves room for the query sent at once and four more.
  auto settings = LoopbackSettings("127.0.0.1", console.port(), std::chrono::milliseconds(450));
  ConsoleDiscoveryAgentCustomKX agent(settings);
  AgentRecorder recorder(agent);
  agent.Discover();
  EXPECT_EQ(agent.LocalPort(), settings.localPort);
  ASSERT_TRUE(recorder.UpdateUntilCompleted());
  int queries = 0;
  // Nobody read the socket during the round, so the queries are still queued in it. The loop
  // drains them and stops once 100 ms pass without another.
  while (auto query = console.Receive(100)) {
    ++queries;
    EXPECT_EQ(query->bytes, "kx.controller.discovery");
    EXPECT_EQ(query->fromPort, settings.localPort);
  }
  // At once, then at 100, 200, 300 and 400 ms.
  EXPECT_GE(queries, 3);
  // Five queries are nominal. The bounds of 3 and 6 leave slack for a machine that schedules the
  // sends late or lets one more through.
  EXPECT_LE(queries, 6);
  const DiscoveryTraffic traffic = agent.Traffic();
  EXPECT_TRUE(traffic.measured);
  // The agent's own count must match what arrived, which ties the traffic figures to real
  // datagrams.
  EXPECT_EQ(traffic.queriesSent, static_cast<uint64_t>(queries));
  EXPECT_EQ(traffic.queryFailures, 0u);
  EXPECT_EQ(traffic.datagramsReceived, 0u);
  EXPECT_EQ(agent.LocalPort(), 0) << "the round's end closes the socket";
  EXPECT_TRUE(log_.Has(log::Level::Info, "[ConsoleDiscoveryAgentCustomKX] Constructor - Create Custom KX Agent."));
  EXPECT_TRUE(log_.Has(log::Level::Info, "[ConsoleDiscoveryAgentCustomKX] Discover - Create UDP Client on port " +
                                             std::to_string(settings.localPort)));
  EXPECT_TRUE(log_.Has(log::Level::Info, "[ConsoleDiscoveryAgentCustomKX] StartListeningSession - Start async receive"));
  EXPECT_TRUE(log_.Has(log::Level::Info, "[ConsoleDiscoveryAgentCustomKX] SendBroadcastMessage - Sent "
                                         "kx.controller.discovery to 127.0.0.1:" +
                                             std::to_string(console.port())));
  EXPECT_EQ(recorder.round.completions, 1);
}

TEST_F(UdpAgentTest, TwoAnswersOfOneConsoleGiveOneConsole) {
  // The two sides need each other's port. The settings come first with destination 0, the emulator
  // is told the phone's port and started, and only then is its own port filled in, before the
  // agent is built.
  auto settings = LoopbackSettings("127.0.0.1", 0);
  auto config = AnsweringEmulator(settings.localPort);
  config.discoveryFlood = 2;
  auto emulator = StartEmulator(config);
  settings.destinationPort = emulator->DiscoveryPort();
  ConsoleDiscoveryAgentCustomKX agent(settings);
  AgentRecorder recorder(agent);
  agent.Discover();
  ASSERT_TRUE(recorder.UpdateUntilCompleted());

  // Duplicates are folded before they are reported: at least four answers leave the emulator, yet
  // one console and one discovered event come out.
  ASSERT_EQ(recorder.round.reported.size(), 1u);
  const ConsoleServer& console = recorder.round.reported[0];
  EXPECT_EQ(console.PairingUrl, emulator->AnnouncedPairingUrl());
  EXPECT_EQ(console.DisplayName, "Emulated console");
  EXPECT_EQ(console.TitleId, "KXPE22002");
  EXPECT_EQ(console.Platform, ConsoleType::PS4);
  EXPECT_EQ(console.Protocol, kV1);
  EXPECT_EQ(recorder.round.discoveredEvents, 1);
  // The agent's list and the consoles handed out through events must agree, in content and in
  // order.
  EXPECT_EQ(agent.Consoles(), recorder.round.reported);
  // Several queries, each answered twice, all folded into one console; the
  // traffic counts every datagram.
  EXPECT_GE(emulator->Summary().discoveryAnswers, 4);
  EXPECT_GE(agent.Traffic().datagramsReceived, 2u);
  EXPECT_TRUE(log_.Has(log::Level::Info,
                       "[ConsoleDiscoveryAgentCustomKX] ValidateServerEntry - Legacy protocol checks succeeded from "
                       "server Plateform: PS4 ; TitleID: KXPE22002 ; Protocol: " +
                           kV1));
  EXPECT_TRUE(log_.Has(log::Level::Info, "[ConsoleDiscoveryAgentCustomKX] EndAsyncReceive - Console found adding "
                                         "(Name: Emulated console TitleID: KXPE22002) to the _pendingConsoles."));
  EXPECT_EQ(log_.Count("[ConsoleDiscoveryAgentCustomKX] Update - Raise event OnConsoleDiscovered."), 1u);
}

TEST_F(UdpAgentTest, TwoEmulatorsSharingTheDiscoveryPortGiveTwoConsoles) {
  // Both responders listen on the loopback broadcast address with address
  // reuse, so one query reaches both.
  auto settings = LoopbackSettings("127.255.255.255", 0);
  auto first = AnsweringEmulator(settings.localPort);
  first.discoveryBind = "127.255.255.255";
  first.identity.consoleName = "First";
  auto one = StartEmulator(first);
  auto second = AnsweringEmulator(settings.localPort);
  second.discoveryBind = "127.255.255.255";
  // The second emulator takes the port the system gave the first, so the first must already be
  // running when this line reads it.
  second.discoveryPort = one->DiscoveryPort();
  second.identity.consoleName = "Second";
  second.identity.titleId = "6B5822C1";
  auto two = StartEmulator(second);
  settings.destinationPort = one->DiscoveryPort();

  ConsoleDiscoveryAgentCustomKX agent(settings);
  AgentRecorder recorder(agent);
  agent.Discover();
  ASSERT_TRUE(recorder.UpdateUntilCompleted());

  std::vector<std::string> found;
  // Name and URL are joined into one string so that a console carrying one emulator's name with
  // the other's URL would fail the match.
  for (const auto& console : recorder.round.reported) found.push_back(*console.DisplayName + " " + *console.PairingUrl);
  // Either emulator may answer first, so the order is left open.
  EXPECT_THAT(found, ::testing::UnorderedElementsAre("First " + one->AnnouncedPairingUrl(),
                                                     "Second " + two->AnnouncedPairingUrl()));
}

// One row describes what the emulator leaves out of its answer and what the agent must report in
// its place. The two flags decide whether the name and the pairing URL are sent at all.
struct LegacyAnswerCase {
  // Becomes the suffix of the test's name, so it must be unique in the suite and hold only
  // letters, digits and underscores.
  const char* name;
  const char* bind;
  bool consoleName;
  bool pairingUrl;
  const char* announcedUrl;  // empty: the emulator's own
  // When no console name is sent, the expected name follows from this: KXPA21001 gives PS4 and
  // 01006B58C2210000 gives NX.
  const char* titleId;
  const char* expectedName;
  const char* expectedUrl;  // empty: the emulator's own
};

// Takes the log handling from the fixture and adds the row as a parameter, so the cases run under
// the same conditions as the plain tests.
class LegacyAnswerTest : public UdpAgentTest, public ::testing::WithParamInterface<LegacyAnswerCase> {};

TEST_P(LegacyAnswerTest, FillsWhatTheAnswerLeavesOut) {
  const LegacyAnswerCase& c = GetParam();
  auto settings = LoopbackSettings(c.bind, 0);
  auto config = AnsweringEmulator(settings.localPort);
  // The emulator answers from the address it is bound to, and a bare answer gets its URL from that
  // sender address. The same address therefore has to be the agent's destination.
  config.discoveryBind = c.bind;
  config.answerConsoleName = c.consoleName;
  config.answerPairingUrl = c.pairingUrl;
  config.pairingUrl = c.announcedUrl;
  config.identity.titleId = c.titleId;
  auto emulator = StartEmulator(config);
  settings.destinationPort = emulator->DiscoveryPort();
  ConsoleDiscoveryAgentCustomKX agent(settings);
  AgentRecorder recorder(agent);
  agent.Discover();
  ASSERT_TRUE(recorder.UpdateUntilCompleted());
  ASSERT_EQ(recorder.round.reported.size(), 1u);
  EXPECT_EQ(recorder.round.reported[0].DisplayName, c.expectedName);
  // The emulator's own URL is known only once it runs, so a row cannot spell it out and leaves the
  // field empty instead.
  EXPECT_EQ(recorder.round.reported[0].PairingUrl,
            std::string(c.expectedUrl).empty() ? emulator->AnnouncedPairingUrl() : c.expectedUrl);
}

// Two rows send neither name nor URL, and two send both. In TrailingSlashes the announced URL ends
// in two slashes and the reported one in none, so more than a single slash is cut.
INSTANTIATE_TEST_SUITE_P(
    LegacyAnswers, LegacyAnswerTest,
    ::testing::Values(
        // The sender's address and port 8080 stand in for the URL, the
        // platform's name for the console's.
        LegacyAnswerCase{"BareFrom127005", "127.0.0.5", false, false, "", "KXPA21001", "PS4", "http://127.0.0.5:8080"},
        LegacyAnswerCase{"BareNintendo", "127.0.0.5", false, false, "", "01006B58C2210000", "NX",
                         "http://127.0.0.5:8080"},
        LegacyAnswerCase{"TrailingSlashes", "127.0.0.1", true, true, "http://127.0.0.1:8123//", "KXPA21001",
                         "Emulated console", "http://127.0.0.1:8123"},
        LegacyAnswerCase{"NamedWithOwnUrl", "127.0.0.1", true, true, "", "6B582201", "Emulated console", ""}),
    [](const ::testing::TestParamInfo<LegacyAnswerCase>& info) { return std::string(info.param.name); });

TEST_F(UdpAgentTest, ABurstBeyondThePendingListIsCountedAndDropped) {
  UdpTestSocket console;
  auto settings = LoopbackSettings("127.0.0.1", console.port(), std::chrono::milliseconds(3000));
  // Twenty datagrams meet a list of four, so 16 are dropped. The four kept are distinct consoles
  // and the round takes three, so the fourth sets off the second log line. The two limits must
  // differ for both messages to appear.
  settings.maxPendingDatagrams = 4;
  settings.maxConsolesPerRound = 3;
  ConsoleDiscoveryAgentCustomKX agent(settings);
  AgentRecorder recorder(agent);
  agent.Discover();
  // Twenty distinct consoles answer before the next frame.
  for (int i = 0; i < 20; ++i) {
    // Name and port both change with i, from C0 on 9000 to C19 on 9019, so none of the answers can
    // be folded together as duplicates.
    std::string answer = R"({"consoleName":"C)" + std::to_string(i) + R"(","titleId":"KXPA21001","pairingUrl":"http://127.0.0.1:)" +
                         std::to_string(9000 + i) + R"(","protocol":")" + kV1 + R"("})";
    ASSERT_TRUE(console.SendTo("127.0.0.1", settings.localPort, answer));
  }
  // Gives the agent time to receive all twenty while no Update empties the pending list. The round
  // lasts 3000 ms, so it is still open afterwards.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  agent.Update();
  EXPECT_EQ(recorder.round.reported.size(), 3u) << "the round's limit";
  EXPECT_TRUE(log_.Contains("[ConsoleDiscoveryAgentCustomKX] Update - Dropped 16 datagrams"));
  EXPECT_TRUE(log_.Contains("[ConsoleDiscoveryAgentCustomKX] Update - More than 3 consoles answered"));
  // The round goes on and ends as usual.
  agent.Cancel();
  // The completion is looked for after this Update, and the count of 1 shows that reaching the
  // limits did not end the round a first time.
  agent.Update();
  EXPECT_EQ(recorder.round.completions, 1);
}

// A chatty host answers every query with a burst of junk before the real
// console's answer arrives: the junk cannot take the console's place.
TEST_F(UdpAgentTest, JunkFromAChattyHostDoesNotCrowdOutARealConsole) {
  UdpTestSocket console;
  // A second loopback address makes the junk come from another host than the console does, as far
  // as the agent can tell.
  UdpTestSocket chatty("127.0.0.2");
  ASSERT_TRUE(chatty.bound());
  auto settings = LoopbackSettings("127.0.0.1", console.port(), std::chrono::milliseconds(3000));
  ConsoleDiscoveryAgentCustomKX agent(settings);
  AgentRecorder recorder(agent);
  agent.Discover();
  for (int i = 0; i < 40; ++i) ASSERT_TRUE(chatty.SendTo("127.0.0.1", settings.localPort, "junk " + std::to_string(i)));
  for (int i = 0; i < 40; ++i) {
    // These are well-formed JSON objects with a foreign protocol. They pass the JSON check, yet
    // must not be reported as consoles.
    ASSERT_TRUE(chatty.SendTo("127.0.0.1", settings.localPort, R"({"protocol":"v1.junk","n":)" + std::to_string(i) + "}"));
  }
  // Has the braces of an object but holds bytes that are not valid UTF-8, so it counts with the
  // plain text as not JSON.
  ASSERT_TRUE(chatty.SendTo("127.0.0.1", settings.localPort, std::string("{\xff\xfe}")));
  const std::string answer = R"({"consoleName":"Den","titleId":"KXPA21001","pairingUrl":"http://127.0.0.1:8123","protocol":")" +
                             kV1 + R"("})";
  // Sent last, behind 81 datagrams of junk, so it is found only if the junk has not used up the
  // room for pending answers.
  ASSERT_TRUE(console.SendTo("127.0.0.1", settings.localPort, answer));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  agent.Update();
  ASSERT_EQ(recorder.round.reported.size(), 1u);
  EXPECT_EQ(recorder.round.reported[0].DisplayName, "Den");
  // 41 is the 40 plain texts plus the one broken object. The 40 objects with a foreign protocol
  // are not part of it.
  EXPECT_TRUE(log_.Contains("[ConsoleDiscoveryAgentCustomKX] Update - Ignored 41 datagrams that are not JSON objects"));
  agent.Cancel();
}

// Answers whose pairing URL could not be dialled safely are never offered.
TEST_F(UdpAgentTest, AnswersWithUnusablePairingUrlsAreDropped) {
  UdpTestSocket console;
  auto settings = LoopbackSettings("127.0.0.1", console.port(), std::chrono::milliseconds(3000));
  ConsoleDiscoveryAgentCustomKX agent(settings);
  AgentRecorder recorder(agent);
  agent.Discover();
  // Three rows have a scheme other than http, one has a line break in the path, one carries a user
  // and password, and one has a port above 65535. The doubled backslashes reach the JSON as
  // escapes, so the line break exists only after parsing. The last URL is good and comes last, to
  // show that six refusals do not stop the next answer.
  for (const std::string url : {"file:///etc/passwd", "javascript:alert(1)", "ftp://127.0.0.1:21",
                                "http://127.0.0.1:8080/x\\r\\nHost: evil", "http://u:p@127.0.0.1:8080",
                                "http://127.0.0.1:99999", "http://127.0.0.1:8124"}) {
    ASSERT_TRUE(console.SendTo("127.0.0.1", settings.localPort,
                               R"({"titleId":"KXPA21001","pairingUrl":")" + url + R"(","protocol":")" + kV1 + R"("})"));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  agent.Update();
  ASSERT_EQ(recorder.round.reported.size(), 1u);
  EXPECT_EQ(recorder.round.reported[0].PairingUrl, "http://127.0.0.1:8124");
  // One refusal is logged for each of the six bad URLs, so none of them is dropped silently.
  EXPECT_EQ(log_.Count("Failed to convert discovery message (error: Unusable pairing URL ("), 6u);
  agent.Cancel();
}

TEST_F(UdpAgentTest, CancelEndsTheRoundAndANewRoundTakesThePortAgain) {
  UdpTestSocket console;
  // A round of 60 seconds cannot run out during the test, so only Cancel can end it.
  auto settings = LoopbackSettings("127.0.0.1", console.port(), std::chrono::milliseconds(60000));
  ConsoleDiscoveryAgentCustomKX agent(settings);
  AgentRecorder recorder(agent);
  agent.Discover();
  // Waiting for a query proves that the round is really under way before it is cancelled.
  ASSERT_TRUE(console.Receive(2000));
  agent.Cancel();
  // Checked before the next Update: Cancel itself gives up the port.
  EXPECT_EQ(agent.LocalPort(), 0);
  agent.Update();
  EXPECT_EQ(recorder.round.completions, 1);
  agent.Update();
  EXPECT_EQ(recorder.round.completions, 1) << "one completion per round";

  // An answer to the closed round is not seen by the next one.
  std::string answer = R"({"titleId":"KXPA21001","pairingUrl":"http://127.0.0.1:9100","protocol":")" + kV1 + R"("})";
  // The result is not checked, because no socket of the agent is open on that port at this moment.
  console.SendTo("127.0.0.1", settings.localPort, answer);
  agent.Discover();
  EXPECT_EQ(agent.LocalPort(), settings.localPort);
  auto query = console.Receive(2000);
  ASSERT_TRUE(query);
  // Answers to the port the query came from, as a console would. The bytes equal those of the
  // earlier answer, and having been sent before does not keep the console from being reported.
  ASSERT_TRUE(console.SendTo("127.0.0.1", query->fromPort, answer));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  agent.Update();
  ASSERT_EQ(recorder.round.reported.size(), 1u);
  agent.Cancel();
  agent.Update();
  // The recorder counts over both rounds, so 2 means one completion for each.
  EXPECT_EQ(recorder.round.completions, 2);
}

TEST_F(UdpAgentTest, APortThatCannotBeBoundEndsTheRoundAtOnce) {
  // Sharing a port needs the option on both sockets, so a holder without it makes the agent's bind
  // fail even if the agent asks for reuse.
  UdpTestSocket holder("127.0.0.1", 0);  // no address reuse
  auto settings = LoopbackSettings("127.0.0.1", 9);
  settings.localPort = holder.port();
  ConsoleDiscoveryAgentCustomKX agent(settings);
  AgentRecorder recorder(agent);
  agent.Discover();
  // A single Update must bring the completion, without waiting for the round's duration.
  agent.Update();
  EXPECT_EQ(recorder.round.completions, 1);
  EXPECT_TRUE(log_.Contains("[ConsoleDiscoveryAgentCustomKX] Discover - Failed to create UDP Client on port " +
                            std::to_string(holder.port()) + ": "));
  // What the network self-test reads: nothing went out, and why.
  const DiscoveryTraffic traffic = agent.Traffic();
  EXPECT_EQ(traffic.queriesSent, 0u);
  // The failed bind is itself counted as one query failure, although no query was tried on a
  // socket.
  EXPECT_EQ(traffic.queryFailures, 1u);
  EXPECT_FALSE(traffic.lastError.empty());
}

}  // namespace
}  // namespace kx
