// When discovery lets the frame loop sleep: between rounds, while the UDP
// agent waits on its socket thread, until the pairing-code limit; and what
// wakes it: an answer or the end of a round handed over by the socket thread.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <thread>

#include "discovery_fakes.h"
#include "discovery_test_support.h"
#include "testing/counting_waker.h"
#include "network/discovery/console_discovering_manager.h"
#include "network/discovery/console_discovery_agent_android.h"
#include "network/discovery/console_discovery_agent_custom_kx.h"
#include "network/discovery/console_discovery_agent_stub.h"
#include "platform/engine/time.h"

namespace kx {
namespace {

using testing::AgentRecorder;
using testing::CountingWaker;
using testing::DiscoveryWorld;
using testing::FakeDiscoveryPlugin;
using testing::FakePairingCodeResolver;
using testing::LoopbackSettings;
using testing::ManualAgent;
using testing::PluginJournal;
using testing::UdpTestSocket;
using Kind = FakePairingCodeResolver::Kind;

// Checks the idle time that the agents and the manager report around each change of state:
// infinity when nothing needs a frame, 0 when something waits for one, or the seconds left to a
// limit. The UDP tests use real loopback sockets, so they wait for the socket thread in real time
// and then call Update or Step by hand to take what it handed over. The pairing-code test instead
// advances the engine's clock, and the Android test sets a flag on a fake plug-in.
constexpr double kNever = std::numeric_limits<double>::infinity();
constexpr double kFrame = 1.0 / 60;
constexpr char kAnswer[] =
    R"({"consoleName":"Den","titleId":"KXPA21001","pairingUrl":"http://127.0.0.1:9000","protocol":"v1.kx.controller.discovery"})";
constexpr char kLoungeInfo[] =
    R"({"pairingUrl":"https://127.0.0.7:4443/","tlsCertificate":"CERT","titleId":"KXQA22001","displayName":"Lounge"})";

class DiscoveryIdleTest : public ::testing::Test {
 protected:
  // The stderr level outlives a single test, so TearDown puts Info back for whatever runs next in
  // the process.
  void SetUp() override { log::SetStderrLevel(log::Level::Warning); }
  void TearDown() override { log::SetStderrLevel(log::Level::Info); }

  // Waits (real time) until the agent's socket has taken `count` datagrams.
  static bool WaitForDatagrams(const ConsoleDiscoveryAgentCustomKX& agent, uint64_t count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Junk causes no wake to wait on, so the traffic counter is polled instead; the deadline turns
    // a lost datagram into a failed assertion rather than a hang.
    while (agent.Traffic().datagramsReceived < count) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  log::LogCapture log_;
};

TEST_F(DiscoveryIdleTest, TheUdpAgentWakesTheLoopForAnAnswerButNotForJunk) {
  UdpTestSocket console;
  // Five seconds keeps the round's end timer out of this test, where its wake would be counted
  // with the answer's.
  auto settings = LoopbackSettings("127.0.0.1", console.port(), std::chrono::milliseconds(5000));
  ConsoleDiscoveryAgentCustomKX agent(settings);
  AgentRecorder recorder(agent);
  CountingWaker waker;
  agent.Discover();
  EXPECT_EQ(agent.IdleSeconds(), kNever) << "the queries go out from the socket thread's timer";

  ASSERT_TRUE(console.SendTo("127.0.0.1", settings.localPort, "junk"));
  // Without this wait the zero below could simply mean that the junk had not arrived yet.
  ASSERT_TRUE(WaitForDatagrams(agent, 1));
  EXPECT_EQ(waker.wakes(), 0);
  EXPECT_EQ(agent.IdleSeconds(), kNever);

  ASSERT_TRUE(console.SendTo("127.0.0.1", settings.localPort, kAnswer));
  ASSERT_TRUE(waker.WaitForWakes(1));
  EXPECT_EQ(agent.IdleSeconds(), 0) << "the answer waits for the frame thread";
  agent.Update();
  EXPECT_EQ(recorder.round.reported.size(), 1u);
  EXPECT_EQ(agent.IdleSeconds(), kNever);
  EXPECT_TRUE(log_.Contains("Ignored 1 datagrams"));
  agent.Cancel();
}

// However the round ends, the agent holds a frame until it has reported it.
TEST_F(DiscoveryIdleTest, EveryEndOfAUdpRoundHoldsAFrameUntilReported) {
  struct Case {
    const char* name;
    std::chrono::milliseconds round;
    const char* destination;
    std::function<void(ConsoleDiscoveryAgentCustomKX&, CountingWaker&)> end;
  };
  // 150 ms lets the timer end the first round; 5000 ms in the others rules the timer out as the
  // cause. The unusable destination ends the last round without a socket, so its end step is
  // empty.
  const Case cases[] = {
      {"the round's timer", std::chrono::milliseconds(150), "127.0.0.1",
       [](ConsoleDiscoveryAgentCustomKX&, CountingWaker& waker) { ASSERT_TRUE(waker.WaitForWakes(1)); }},
      {"a cancel", std::chrono::milliseconds(5000), "127.0.0.1",
       [](ConsoleDiscoveryAgentCustomKX& agent, CountingWaker&) { agent.Cancel(); }},
      {"no socket", std::chrono::milliseconds(5000), "not an address",
       [](ConsoleDiscoveryAgentCustomKX&, CountingWaker&) {}},
  };
  UdpTestSocket console;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log::SetStderrEnabled(false);
    ConsoleDiscoveryAgentCustomKX agent(LoopbackSettings(c.destination, console.port(), c.round));
    AgentRecorder recorder(agent);
    CountingWaker waker;
    agent.Discover();
    // A failed ASSERT in a lambda returns from that lambda alone, so the loop body goes on and
    // stderr is switched back on.
    c.end(agent, waker);
    EXPECT_EQ(agent.IdleSeconds(), 0);
    agent.Update();
    log::SetStderrEnabled(true);
    EXPECT_EQ(recorder.round.completions, 1);
    EXPECT_EQ(agent.IdleSeconds(), kNever);
  }
}

TEST_F(DiscoveryIdleTest, TheManagerSleepsBetweenAnswersAndBetweenRounds) {
  UdpTestSocket console;
  ConsoleDiscoveringManager::Options options;
  options.udp = LoopbackSettings("127.0.0.1", console.port(), std::chrono::milliseconds(5000));
  // The stub finishes its part within the first step, which leaves the UDP agent to decide the
  // manager's idle time.
  options.buildPlatformAgent = [] { return std::make_unique<ConsoleDiscoveryAgentStub>(); };
  DiscoveryWorld world(options);
  ConsoleDiscoveringManager& manager = world.manager();
  EXPECT_EQ(manager.IdleSeconds(), kNever) << "no round";

  CountingWaker waker;
  manager.Discover();
  world.Step();
  EXPECT_EQ(manager.IdleSeconds(), kNever) << "the stub is done, the UDP agent waits on its socket";
  auto query = console.Receive(2000);
  ASSERT_TRUE(query);
  ASSERT_TRUE(console.SendTo("127.0.0.1", query->fromPort, kAnswer));
  ASSERT_TRUE(waker.WaitForWakes(1));
  EXPECT_EQ(manager.IdleSeconds(), 0);
  world.Step();
  EXPECT_EQ(manager.Consoles().size(), 1u);
  EXPECT_EQ(manager.IdleSeconds(), kNever);

  manager.Cancel();
  EXPECT_EQ(manager.IdleSeconds(), kNever) << "a cancelled round leaves nothing to do";
}

// The pairing codes settle on the frame thread; the wait for them sleeps to
// its limit, which still ends the round on time.
TEST_F(DiscoveryIdleTest, ThePairingCodeWaitSleepsToItsLimit) {
  for (bool answered : {true, false}) {
    SCOPED_TRACE(answered ? "answered" : "at the limit");
    auto resolver = std::make_shared<FakePairingCodeResolver>();
    resolver->Set("482913", {Kind::Hold, "", {}});
    // Filled in when the manager calls buildUdpAgent; the manager takes ownership of the agent, so
    // the pointer is good only while that agent lives.
    ManualAgent* udp = nullptr;
    ConsoleDiscoveringManager::Options options;
    options.buildUdpAgent = [&] {
      auto agent = std::make_unique<ManualAgent>();
      // The default of 0 would hold the manager at 0 and hide the pairing limit.
      agent->idleSeconds = kNever;
      udp = agent.get();
      return agent;
    };
    options.buildPlatformAgent = [] { return std::make_unique<ConsoleDiscoveryAgentStub>(); };
    options.pairingCodeResolver = resolver;
    options.pairingResolutionTimeoutSeconds = 20;
    // Until stderr is switched on again the checks are EXPECTs, since a failed ASSERT would leave
    // the test with it still off.
    log::SetStderrEnabled(false);
    DiscoveryWorld world(options);
    world.manager().Discover(std::string("482913"));
    world.Step();
    // No limit shows while the UDP agent is still running; the 20 seconds appear once it
    // completes.
    EXPECT_EQ(world.manager().IdleSeconds(), kNever);
    udp->Complete();
    const double idle = world.manager().IdleSeconds();
    EXPECT_NEAR(idle, 20, 1e-9);
    if (answered) {
      world.Step();
      // held shares its state with the promise the manager received, so settling it here settles
      // the manager's too.
      resolver->held["482913"].Resolve(LightJSON::JSON::Parse(kLoungeInfo));
      EXPECT_EQ(world.manager().IdleSeconds(), 0);
    } else {
      // With idle at 20 this advances 20 - 0.016667 + 0.000001 = 19.983334 s; the step that
      // follows adds a frame and lands at 20.000001, just past the limit.
      world.engine().AdvanceIdle(idle - kFrame + 1e-6);
    }
    world.Step();
    log::SetStderrEnabled(true);
    ASSERT_EQ(world.results.size(), 1u);
    if (answered) {
      EXPECT_EQ(world.results[0].consoles.size(), 1u);
    } else {
      EXPECT_EQ(world.results[0].error, HTTPReqStateStatusCode(HttpRequestState::TimedOut, -1));
    }
    EXPECT_EQ(world.manager().IdleSeconds(), kNever);
  }
}

TEST_F(DiscoveryIdleTest, ThePlatformAgentPollsItsPluginOnlyWhileItSearches) {
  auto journal = std::make_shared<PluginJournal>();
  auto plugin = std::make_unique<FakeDiscoveryPlugin>(journal);
  // The agent takes ownership of the plug-in, so this pointer is valid just as long as the agent
  // keeps it.
  FakeDiscoveryPlugin* fake = plugin.get();
  int activity = 0;
  ConsoleDiscoveryAgentAndroid agent(std::move(plugin), &activity);
  EXPECT_EQ(agent.IdleSeconds(), kNever) << "no round yet";
  agent.Discover();
  EXPECT_EQ(agent.IdleSeconds(), 0);
  agent.Update();
  EXPECT_EQ(agent.IdleSeconds(), 0) << "the plug-in is still searching";
  fake->completed = true;
  agent.Update();
  EXPECT_EQ(agent.IdleSeconds(), kNever);

  ConsoleDiscoveryAgentAndroid without(nullptr, &activity);
  without.Discover();
  EXPECT_EQ(without.IdleSeconds(), 0) << "completes at the next Update";
  without.Update();
  EXPECT_EQ(without.IdleSeconds(), kNever);
  EXPECT_EQ(ConsoleDiscoveryAgentStub().IdleSeconds(), kNever);
}

}  // namespace
}  // namespace kx
