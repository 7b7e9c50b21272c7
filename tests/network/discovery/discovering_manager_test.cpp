// Discovery rounds of the manager: its agents, the pairing codes and what
// it reports.
#include "network/discovery/console_discovering_manager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "discovery_fakes.h"
#include "discovery_test_support.h"
#include "network/console/test_consoles.h"
#include "network/discovery/console_discovery_agent_custom_kx.h"
#include "network/discovery/console_discovery_agent_stub.h"
#include "platform/engine/time.h"

namespace kx {
namespace {

using testing::AnsweringEmulator;
using testing::DiscoveryWorld;
using testing::FakePairingCodeResolver;
using testing::LoopbackSettings;
using testing::ManualAgent;
using testing::StartEmulator;
using testing::UdpTestSocket;
using Kind = FakePairingCodeResolver::Kind;

const std::string kV1 = "v1.kx.controller.discovery";
const std::string kV2 = "v2.kx.controller.discovery";
// The URL ends in a slash, which a resolved console no longer has, and the title id is one that
// makes the console a PS5.
constexpr char kLoungeInfo[] =
    R"({"pairingUrl":"https://127.0.0.7:4443/","tlsCertificate":"CERT","titleId":"KXQA22001","displayName":"Lounge"})";

// Base of the manager tests, also of the parameterised ones. The resolver is shared between the
// fixture and the manager's options, so a test can prepare answers beforehand and look at the
// requests, or settle them, while a round is running.
class DiscoveringManagerTest : public ::testing::Test {
 protected:
  // Quietens the printed output only: log_ still records Info lines, and many tests look for them.
  void SetUp() override { log::SetStderrLevel(log::Level::Warning); }
  void TearDown() override { log::SetStderrLevel(log::Level::Info); }

  // The UDP agent on loopback with a short round, the stub beside it.
  ConsoleDiscoveringManager::Options UdpOptions(uint16_t consolePort,
                                                std::chrono::milliseconds round = std::chrono::milliseconds(300)) {
    ConsoleDiscoveringManager::Options options;
    // The short round keeps tests quick. Those that send more traffic or wait for an emulator pass
    // a longer one.
    options.udp = LoopbackSettings("127.0.0.1", consolePort, round);
    options.buildPlatformAgent = [] { return std::make_unique<ConsoleDiscoveryAgentStub>(); };
    options.pairingCodeResolver = resolver_;
    return options;
  }

  log::LogCapture log_;
  std::shared_ptr<FakePairingCodeResolver> resolver_ = std::make_shared<FakePairingCodeResolver>();
};

TEST_F(DiscoveringManagerTest, ARoundWithoutAnswersEndsAfterTheUdpRound) {
  // Gives the query a real port to go to, but never answers.
  UdpTestSocket console;
  DiscoveryWorld world(UdpOptions(console.port()));
  ConsoleDiscoveringManager& manager = world.manager();
  // The indexes below rely on this size. The UDP agent comes first and the platform agent second.
  ASSERT_EQ(manager.discoveryAgents().size(), 2u);
  EXPECT_NE(dynamic_cast<ConsoleDiscoveryAgentCustomKX*>(manager.discoveryAgents()[0].get()), nullptr);
  EXPECT_NE(dynamic_cast<ConsoleDiscoveryAgentStub*>(manager.discoveryAgents()[1].get()), nullptr);

  manager.Discover();
  EXPECT_TRUE(manager.IsSearching());
  EXPECT_EQ(manager.searchingAgents(), 1) << "the stub completes inside Discover";
  ASSERT_TRUE(world.RunUntilCompleted());
  EXPECT_FALSE(manager.IsSearching());
  EXPECT_TRUE(world.results[0].consoles.empty());
  EXPECT_EQ(world.results[0].error, std::nullopt);
  // The resolving step runs even without codes, as the log lines below show, but then asks the
  // service nothing.
  EXPECT_TRUE(resolver_->asked.empty());

  const char* lines[] = {
      "[ConsoleDiscoveryAgentCustomKX] Constructor - Create Custom KX Agent.",
      "[ConsoleDiscoveringManager] Start - Initialization of the console discovery.",
      "[ConsoleDiscoveringManager] Discover - Launching discovery for each agents 2.",
      "[ConsoleDiscoveringManager] ResolvePairingCodes - Start",
      "[ConsoleDiscoveringManager] CompleteDiscovery - Succeeded",
  };
  for (const char* line : lines) EXPECT_TRUE(log_.Has(log::Level::Info, line)) << line;
}

TEST_F(DiscoveringManagerTest, WithoutASubscriberTheRoundEndsWithAnErrorLine) {
  UdpTestSocket console;
  DiscoveryWorld world(UdpOptions(console.port()), /*subscribe=*/false);
  world.manager().Discover();
  // Without a subscriber no result is ever recorded, so the end of the round has to be seen from
  // the manager's own state.
  ASSERT_TRUE(world.driver().RunUntil([&] { return !world.manager().IsSearching(); }, 10));
  EXPECT_TRUE(log_.Has(log::Level::Error, "[ConsoleDiscoveringManager] CompleteDiscovery - Failed"));
}

// `found` and `error` are separate because a failure need not carry a status: the NoValue case
// expects neither a console nor an error.
struct PairingCase {
  const char* name;
  FakePairingCodeResolver::Answer answer;
  bool found;
  std::optional<HTTPReqStateStatusCode> error;
};

class PairingCodeRoundTest : public DiscoveringManagerTest, public ::testing::WithParamInterface<PairingCase> {};

TEST_P(PairingCodeRoundTest, ThePlayersCodeIsResolvedAfterTheRound) {
  const PairingCase& c = GetParam();
  resolver_->Set("482913", c.answer);
  UdpTestSocket console;
  DiscoveryWorld world(UdpOptions(console.port()));
  world.manager().Discover(std::string("482913"));
  // The player's code becomes a console inside Discover, before any agent's answer, which is why
  // the line can be checked without running a frame.
  EXPECT_TRUE(log_.Has(log::Level::Info,
                       "[ConsoleDiscoveringManager] Discover - Already have pairing code: 482913, adding console."));
  ASSERT_TRUE(world.RunUntilCompleted());
  // The code is asked for exactly once.
  EXPECT_EQ(resolver_->asked, std::vector<std::string>{"482913"});
  EXPECT_TRUE(
      log_.Has(log::Level::Info, "[ConsoleDiscoveringManager] ResolvePairingCodes - Adding promise, total: 1."));
  const auto& result = world.results[0];
  EXPECT_EQ(result.error, c.error);
  // The error is handed to the subscriber and also stays readable on the manager after the round.
  EXPECT_EQ(world.manager().connectionError, c.error);
  if (c.found) {
    ASSERT_EQ(result.consoles.size(), 1u);
    // The slash at the end of the service's URL is gone, and the platform below follows from the
    // title id, as the answer names none.
    EXPECT_EQ(result.consoles[0].PairingUrl, "https://127.0.0.7:4443");
    EXPECT_EQ(result.consoles[0].PairingCode, "482913");
    EXPECT_EQ(result.consoles[0].Platform, ConsoleType::PS5);
    EXPECT_EQ(result.consoles[0].TlsCertificate, "CERT");
    EXPECT_FALSE(log_.Contains("Failed to get pairing info"));
  } else {
    EXPECT_TRUE(result.consoles.empty());
    EXPECT_TRUE(log_.Has(log::Level::Error, "Failed to get pairing info from RILO for pairing code 482913"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    PairingCodes, PairingCodeRoundTest,
    ::testing::Values(
        PairingCase{"Resolved", {Kind::Resolve, kLoungeInfo, {}}, true, std::nullopt},
        PairingCase{"UnknownCode",
                    {Kind::RejectWithStatus, "", HTTPReqStateStatusCode(HttpRequestState::Finished, 404)},
                    false,
                    HTTPReqStateStatusCode(HttpRequestState::Finished, 404)},
        PairingCase{"TimedOut",
                    {Kind::RejectWithStatus, "", HTTPReqStateStatusCode(HttpRequestState::TimedOut, -1)},
                    false,
                    HTTPReqStateStatusCode(HttpRequestState::TimedOut, -1)},
        // No session with the service: a failure without a value.
        PairingCase{"NoValue", {Kind::RejectWithoutValue, "", {}}, false, std::nullopt}),
    [](const ::testing::TestParamInfo<PairingCase>& info) { return std::string(info.param.name); });

TEST_F(DiscoveringManagerTest, UnknownTitleInPairingInformationKeepsTheConsoleByItsUrl) {
  // The URL is usable but the title id is unknown, so the answer fails only after part of it was
  // applied.
  resolver_->Set("482913", {Kind::Resolve, R"({"pairingUrl":"https://127.0.0.7:4443/","titleId":"nope"})", {}});
  UdpTestSocket console;
  DiscoveryWorld world(UdpOptions(console.port()));
  world.manager().Discover(std::string("482913"));
  ASSERT_TRUE(world.RunUntilCompleted());
  // The URL was set before the platform failed, its slash still on.
  ASSERT_EQ(world.results[0].consoles.size(), 1u);
  EXPECT_EQ(world.results[0].consoles[0].PairingUrl, "https://127.0.0.7:4443/");
  EXPECT_TRUE(log_.Has(log::Level::Error, "Failed to get pairing info from RILO for pairing code 482913"));
  EXPECT_TRUE(log_.Contains("Unknown title id: nope"));
}

TEST_F(DiscoveringManagerTest, AFailureForAnotherCodeIsNotTheRoundsError) {
  resolver_->Set("111111", {Kind::Resolve, kLoungeInfo, {}});
  resolver_->Set("654321", {Kind::RejectWithStatus, "", HTTPReqStateStatusCode(HttpRequestState::Finished, 503)});
  // The port is 0 for now: the emulator needs the local port from these options, and the options
  // need the emulator's port in return.
  auto options = UdpOptions(0, std::chrono::milliseconds(600));
  // A console answering with the new protocol, by pairing code.
  auto config = AnsweringEmulator(options.udp.localPort);
  config.discoveryVersion = 2;
  config.pairingCode = "654321";
  auto emulator = StartEmulator(config);
  // Has to be filled in before the world is built from the options.
  options.udp.destinationPort = emulator->DiscoveryPort();
  DiscoveryWorld world(options);
  world.manager().Discover(std::string("111111"));
  ASSERT_TRUE(world.RunUntilCompleted());

  // The player's code was added in Discover, so it is asked before the code a console sent during
  // the round.
  EXPECT_THAT(resolver_->asked, ::testing::ElementsAre("111111", "654321"));
  // The 503 belongs to the console's code. Only a failure of the player's own code becomes the
  // error of the round.
  EXPECT_EQ(world.results[0].error, std::nullopt);
  // The console with code 654321 never got a URL, so it is left out of the result.
  ASSERT_EQ(world.results[0].consoles.size(), 1u);
  EXPECT_EQ(world.results[0].consoles[0].PairingCode, "111111");
  EXPECT_TRUE(log_.Has(log::Level::Error, "Failed to get pairing info from RILO for pairing code 654321"));
  EXPECT_TRUE(log_.Has(log::Level::Info, "[ConsoleDiscoveryAgentCustomKX] ValidateServerEntry - New protocol checks "
                                         "succeeded from server PairingCode: 654321"));
  EXPECT_TRUE(
      log_.Has(log::Level::Info, "[ConsoleDiscoveringManager] ResolvePairingCodes - Adding promise, total: 2."));
}

TEST_F(DiscoveringManagerTest, ThePlayersCodeComesFromTheConnectionFlow) {
  // The flow's code is asked when the codes are resolved: here the console's
  // own code is the player's, though Discover was given none.
  resolver_->Set("654321", {Kind::RejectWithStatus, "", HTTPReqStateStatusCode(HttpRequestState::Finished, 400)});
  // A plain socket stands in for the console, so the test decides what is answered and when.
  UdpTestSocket console;
  auto options = UdpOptions(console.port());
  options.playerPairingCode = [] { return std::optional<std::string>("654321"); };
  DiscoveryWorld world(options);
  world.manager().Discover();
  // The query carries the port to answer to, so nothing can be sent before it has arrived.
  auto query = console.Receive(2000);
  ASSERT_TRUE(query);
  console.SendTo("127.0.0.1", query->fromPort, R"({"protocol":")" + kV2 + R"(","pairingCode":"654321"})");
  ASSERT_TRUE(world.RunUntilCompleted());
  // Reported because the flow names 654321 as the player's code; in the test before, a failure of
  // that same code was only logged.
  EXPECT_EQ(world.results[0].error, HTTPReqStateStatusCode(HttpRequestState::Finished, 400));
}

TEST_F(DiscoveringManagerTest, TheRoundWaitsForEveryResolution) {
  // Hold leaves the request open until the test settles it through `held`.
  resolver_->Set("482913", {Kind::Hold, "", {}});
  UdpTestSocket console;
  DiscoveryWorld world(UdpOptions(console.port()));
  world.manager().Discover(std::string("482913"));
  // Codes are resolved after the UDP round, so the request must be seen in `held` before the test
  // can settle it.
  ASSERT_TRUE(world.driver().RunUntil([&] { return !resolver_->held.empty(); }, 10));
  // Several frames pass with the request open, to show that frames alone do not end the round.
  world.Step(5);
  EXPECT_TRUE(world.results.empty());
  EXPECT_TRUE(world.manager().IsSearching());
  resolver_->held["482913"].Resolve(LightJSON::JSON::Parse(kLoungeInfo));
  EXPECT_TRUE(world.results.empty()) << "completion is checked once per frame";
  world.Step();
  ASSERT_EQ(world.results.size(), 1u);
  EXPECT_EQ(world.results[0].consoles.size(), 1u);
}

// However many requests the service needs, the round ends within the
// overall limit, with the player's code reported as timed out.
TEST_F(DiscoveringManagerTest, AResolutionThatTakesTooLongEndsTheRoundAtTheOverallLimit) {
  resolver_->Set("482913", {Kind::Hold, "", {}});
  UdpTestSocket console;
  auto options = UdpOptions(console.port());
  // Counts from the start of the resolving step, not from Discover, so the UDP round before it
  // does not use it up.
  options.pairingResolutionTimeoutSeconds = 2;
  DiscoveryWorld world(options);
  world.manager().Discover(std::string("482913"));
  ASSERT_TRUE(world.driver().RunUntil([&] { return !resolver_->held.empty(); }, 10));
  const double askedAt = Time::realtimeSinceStartup();
  ASSERT_TRUE(world.RunUntilCompleted());
  // The clock is read once the request has been noticed, which can be slightly after the limit
  // began to run. The 0.05 s allows for that, and the upper bound leaves half a second for the
  // last frames.
  EXPECT_GE(Time::realtimeSinceStartup() - askedAt, 2.0 - 0.05);
  EXPECT_LT(Time::realtimeSinceStartup() - askedAt, 2.5);
  EXPECT_TRUE(world.results[0].consoles.empty());
  // The same value a single timed-out request gives, so the subscriber handles both alike.
  EXPECT_EQ(world.results[0].error, HTTPReqStateStatusCode(HttpRequestState::TimedOut, -1));
  EXPECT_FALSE(world.manager().IsSearching());

  // The answer that comes after the end changes nothing.
  resolver_->held["482913"].Resolve(LightJSON::JSON::Parse(kLoungeInfo));
  world.Step(3);
  EXPECT_EQ(world.results.size(), 1u);
  // Reaching the limit removes the console that has no URL. A cancelled round, tested further
  // down, keeps it in the list.
  EXPECT_TRUE(world.manager().Consoles().empty());
}

struct UnusableAnswerCase {
  const char* name;
  std::string info;
};

class UnusablePairingAnswerTest : public DiscoveringManagerTest,
                                  public ::testing::WithParamInterface<UnusableAnswerCase> {};

// The service answered, but nothing a console can be made of: the player
// hears that the request failed instead of finding no console and no error.
TEST_P(UnusablePairingAnswerTest, IsReportedAsAFailedRequest) {
  resolver_->Set("482913", {Kind::Resolve, GetParam().info, {}});
  UdpTestSocket console;
  DiscoveryWorld world(UdpOptions(console.port()));
  // Printing is off only while the round runs. The outcome is stored and printing restored before
  // the ASSERT, which would otherwise leave the test with printing still off.
  log::SetStderrEnabled(false);
  world.manager().Discover(std::string("482913"));
  const bool completed = world.RunUntilCompleted();
  log::SetStderrEnabled(true);
  ASSERT_TRUE(completed);
  EXPECT_TRUE(world.results[0].consoles.empty());
  // The request itself went well, so the status is 200. It is the presence of an error that marks
  // the failure, not the number.
  EXPECT_EQ(world.results[0].error, HTTPReqStateStatusCode(HttpRequestState::Finished, 200));
  EXPECT_TRUE(log_.Has(log::Level::Error, "Failed to get pairing info from RILO for pairing code 482913"));
}

// None of these gives a URL to connect to, which is what sets them apart from the unknown title id
// above, where the console is kept. In the last case the raw literal keeps \r\n as JSON escapes,
// so the line break appears in the URL only once the answer is parsed.
INSTANTIATE_TEST_SUITE_P(
    Answers, UnusablePairingAnswerTest,
    ::testing::Values(UnusableAnswerCase{"NotJson", "<html>maintenance</html>"},
                      UnusableAnswerCase{"NotAnObject", "[1,2]"},
                      UnusableAnswerCase{"FileUrl", R"({"pairingUrl":"file:///etc/passwd","titleId":"KXQA22001"})"},
                      UnusableAnswerCase{"InjectedHeader",
                                         R"({"pairingUrl":"http://127.0.0.7:80/\r\nX: 1","titleId":"KXQA22001"})"}),
    [](const ::testing::TestParamInfo<UnusableAnswerCase>& info) { return std::string(info.param.name); });

TEST_F(DiscoveringManagerTest, ACancelledRoundReportsNothingEvenWhenTheServiceAnswersLate) {
  resolver_->Set("482913", {Kind::Hold, "", {}});
  UdpTestSocket console;
  DiscoveryWorld world(UdpOptions(console.port()));
  world.manager().Discover(std::string("482913"));
  ASSERT_TRUE(world.driver().RunUntil([&] { return !resolver_->held.empty(); }, 10));
  // Cancelled while the service's answer is still open, so the promise outlives the round it was
  // made for.
  world.manager().Cancel();
  EXPECT_FALSE(world.manager().IsSearching());
  EXPECT_EQ(world.manager().searchingAgents(), 0);
  resolver_->held["482913"].Resolve(LightJSON::JSON::Parse(kLoungeInfo));
  world.Step(3);
  EXPECT_TRUE(world.results.empty());
  // The player's console is still listed after the cancel, but the answer must not give it a URL.
  EXPECT_EQ(world.manager().Consoles()[0].PairingUrl, std::nullopt) << "the late answer changes nothing";

  // Cancelled during the UDP round: nothing either, and the next round works.
  world.manager().Discover();
  world.Step(2);
  world.manager().Cancel();
  // Half a second is longer than the 300 ms round, so a completion that the cancel had failed to
  // stop would show up.
  world.driver().RunUntil([] { return false; }, 0.5);
  EXPECT_TRUE(world.results.empty());
  world.manager().Discover();
  ASSERT_TRUE(world.RunUntilCompleted());
}

TEST_F(DiscoveringManagerTest, ConsolesAreKeptOncePerUrlAndPerCodeAcrossAgents) {
  // Set by the builders below while the manager makes its agents, and owned by the manager from
  // then on.
  ManualAgent* udp = nullptr;
  ManualAgent* platform = nullptr;
  ConsoleDiscoveringManager::Options options;
  options.buildUdpAgent = [&] {
    auto agent = std::make_unique<ManualAgent>();
    udp = agent.get();
    return agent;
  };
  options.buildPlatformAgent = [&] {
    auto agent = std::make_unique<ManualAgent>();
    platform = agent.get();
    return agent;
  };
  options.pairingCodeResolver = resolver_;
  // Only 222222 gets an answer. The code 111111 is left unset, and the fake turns it down with a
  // 404.
  resolver_->Set("222222", {Kind::Resolve, R"({"pairingUrl":"http://127.0.0.8:8080","titleId":"KXPA20001"})", {}});
  DiscoveryWorld world(options);
  world.manager().Discover(std::string("111111"));
  EXPECT_EQ(udp->discovers, 1);
  EXPECT_EQ(platform->discovers, 1);

  ConsoleServer den = testing::UrlConsole(kV1, "http://127.0.0.5:8080", ConsoleType::PS4, "KXPA21001", "Den");
  ConsoleServer denAgain = den;
  // A different name on the same URL shows that the URL decides what counts as a duplicate.
  denAgain.DisplayName = "Den (again)";
  ConsoleServer code2 = ConsoleServer::BuildFromPairingCode("222222");
  ConsoleServer code1 = ConsoleServer::BuildFromPairingCode("111111");
  // With neither URL nor code there is nothing to compare, so this console is added each time it
  // is reported.
  ConsoleServer noUrl = testing::UrlConsole("v3.kx.controller.discovery", std::nullopt);
  udp->Report({den, code2, noUrl});
  platform->Report({denAgain, code1, code2, noUrl});
  // Discover adds 111111, and the UDP agent adds Den, 222222 and the console without a URL, which
  // makes 4. Of the platform agent's four, only the one without a URL is new, which makes 5. The 4
  // in the log line below is the size of that report, counted before duplicates are dropped.
  EXPECT_EQ(world.manager().Consoles().size(), 5u) << "pairing code 111111, Den, 222222 and two without URL or code";
  EXPECT_TRUE(log_.Has(log::Level::Info, "[ConsoleDiscoveringManager] HandleOnConsoleDiscovered - Console discovered 4."));
  EXPECT_TRUE(log_.Has(log::Level::Info, "[ConsoleDiscoveringManager] HandleOnConsoleDiscovered - Adding console Den."));

  udp->Complete();
  // One finished agent is not enough; the round waits for the other.
  EXPECT_TRUE(world.results.empty());
  platform->Complete();
  // Resolved at once by the fake, so the round ends in the same frame.
  ASSERT_EQ(world.results.size(), 1u);
  std::vector<std::string> urls;
  for (const auto& console : world.results[0].consoles) urls.push_back(*console.PairingUrl);
  // Three of the five are gone: 111111, which the service did not know, and the two that have
  // neither URL nor code.
  EXPECT_THAT(urls, ::testing::ElementsAre("http://127.0.0.5:8080", "http://127.0.0.8:8080"));
  EXPECT_EQ(world.results[0].error, HTTPReqStateStatusCode(HttpRequestState::Finished, 404)) << "111111 is unknown";
}

TEST_F(DiscoveringManagerTest, DestroyingTheManagerDisposesItsAgents) {
  // Shared with the agents, so the count can still be read after they are destroyed.
  auto disposed = std::make_shared<int>(0);
  struct DisposeCounting : ManualAgent {
    std::shared_ptr<int> count;
    void Dispose() override { ++*count; }
  };
  ConsoleDiscoveringManager::Options options;
  options.buildUdpAgent = [disposed] {
    auto agent = std::make_unique<DisposeCounting>();
    agent->count = disposed;
    return agent;
  };
  // Both places use the same builder, so the expected 2 means one Dispose for each agent.
  options.buildPlatformAgent = options.buildUdpAgent;
  DiscoveryWorld world(options);
  Component::Destroy(&world.manager());
  world.Step();
  EXPECT_EQ(*disposed, 2);
}

// Every kind of bad answer in one round: each is logged and dropped, the
// round goes on, and the one good answer is reported.
TEST_F(DiscoveringManagerTest, BadAnswersAreLoggedAndDropped) {
  // Pairs the bytes of one datagram with the log text that must explain why it was dropped.
  struct BadAnswer {
    std::string bytes;
    const char* logged;  // a fragment of the line that explains it
  };
  // Valid apart from its size, so the 8192-byte limit is the only reason to drop it: the name
  // alone has 9000 characters.
  const std::string tooLong = R"({"protocol":")" + kV1 + R"(","titleId":"KXPA21001","consoleName":")" +
                              std::string(9000, 'x') + R"("})";
  // The four rows that are not objects in UTF-8 share one line with their total, so another row of
  // that kind changes the number in all of them. The remaining rows pass that check or are stopped
  // earlier, for being empty or too long.
  const BadAnswer bad[] = {
      {"", "[ConsoleDiscoveryAgentCustomKX] EndAsyncReceive - Byte message is empty, received nothing from UDP Client!"},
      // Not UTF-8, or not starting like an object: counted, never queued.
      {"\xff\xfe{}", "Update - Ignored 4 datagrams that are not JSON objects in UTF-8."},
      {"{\"protocol\":\"v1.kx.controller.discovery\",\"titleId\":\"\xc0\xaf\"}",
       "Update - Ignored 4 datagrams that are not JSON objects in UTF-8."},
      {"hello console", "Update - Ignored 4 datagrams that are not JSON objects in UTF-8."},
      {"[\"v1.kx.controller.discovery\"]", "Update - Ignored 4 datagrams that are not JSON objects in UTF-8."},
      {"{not json", "Failed to convert discovery message (error: the message is not JSON)"},
      {R"({"protocol":")" + kV1 + R"(","titleId":"KXZZ99999"})",
       "Failed to convert discovery message (error: Unknown title id: KXZZ99999)"},
      {R"({"protocol":")" + kV1 + R"(","titleId":"fakeTitleId"})",
       "Failed to convert discovery message (error: Invalid title id: fakeTitleId on PC)"},
      {R"({"protocol":"v1.other.root","titleId":"KXPA21001"})",
       "Failed to convert discovery message (error: Invalid title id:  on X1)"},
      {R"({"protocol":"vX.kx.controller.discovery"})",
       "Failed to convert discovery message (error: Invalid protocol version \"X\" in vX.kx.controller.discovery)"},
      {R"({"titleId":"KXPA21001"})", "Failed to convert discovery message (error: Invalid protocol string: )"},
      {tooLong, "[ConsoleDiscoveryAgentCustomKX] EndAsyncReceive - Dropped a datagram from 127.0.0.1: longer than "
                "8192 bytes."},
      // Kept during the round, dropped at its end (no URL).
      {R"({"protocol":"v3.kx.controller.discovery","pairingUrl":"http://127.0.0.1:9003"})",
       "[ConsoleDiscoveryAgentCustomKX] ValidateServerEntry - Validation failed, unsupported protocol: "
       "v3.kx.controller.discovery"},
      {R"({"protocol":")" + kV2 + R"(","pairingCode":""})",
       "[ConsoleDiscoveryAgentCustomKX] ValidateServerEntry - New protocol checks failed."},
  };
  const std::string good =
      R"({"consoleName":"Good","titleId":"KXPA21001","pairingUrl":"http://127.0.0.1:9001","protocol":")" + kV1 + R"("})";

  UdpTestSocket console;
  // The longer round leaves time for more than 300 datagrams to arrive and be worked through.
  auto options = UdpOptions(console.port(), std::chrono::milliseconds(1500));
  // All from one sender in one burst: room for every one of them.
  options.udp.maxPendingPerSender = options.udp.maxPendingDatagrams;
  DiscoveryWorld world(options);
  world.manager().Discover();
  auto query = console.Receive(2000);
  ASSERT_TRUE(query);
  // The bad answers go first, so the good one is accepted only if none of them stopped the round.
  for (const BadAnswer& answer : bad) ASSERT_TRUE(console.SendTo("127.0.0.1", query->fromPort, answer.bytes));
  // A flood of the good answer is one console.
  for (int i = 0; i < 300; ++i) ASSERT_TRUE(console.SendTo("127.0.0.1", query->fromPort, good));
  ASSERT_TRUE(world.RunUntilCompleted());

  for (const BadAnswer& answer : bad) EXPECT_TRUE(log_.Contains(answer.logged)) << answer.logged;
  // Counts the rows that reach conversion and fail there: broken JSON, an unknown title id, one
  // not valid on PC, a foreign protocol root, a version that is no number and a missing protocol.
  // The empty, oversized and non-object datagrams never get that far, and the last two rows
  // convert but are dropped at the end.
  EXPECT_EQ(log_.Count("[ConsoleDiscoveryAgentCustomKX] EndAsyncReceive - Failed to convert the message from "
                       "127.0.0.1 into a console server."),
            6u);
  // The 300 copies share one URL and therefore count as a single console.
  ASSERT_EQ(world.results[0].consoles.size(), 1u);
  EXPECT_EQ(world.results[0].consoles[0].DisplayName, "Good");
  EXPECT_EQ(world.results[0].consoles[0].PairingUrl, "http://127.0.0.1:9001");
  // The pairing-code answer without a code was never sent to the service.
  EXPECT_TRUE(resolver_->asked.empty());
}

}  // namespace
}  // namespace kx
