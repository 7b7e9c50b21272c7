// The Android agent over a double of the discovery plug-in, the factory
// that picks the platform agent, and a round that waits for the plug-in.
#include "network/discovery/console_discovery_agent_android.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "discovery_fakes.h"
#include "discovery_test_support.h"
#include "network/console/title_database.h"
#include "network/discovery/console_discovery_agent_stub.h"
#include "network/discovery/discovery_agent_factory.h"
#include "platform/engine/application.h"

namespace kx {
namespace {

using testing::AgentRecorder;
using testing::DiscoveryWorld;
using testing::FakeDiscoveryPlugin;
using testing::PluginJournal;

// Holds an agent that owns a plug-in double, with a plain pointer kept aside so that a test can
// change the double's state between updates.
class AndroidAgentTest : public ::testing::Test {
 protected:
  AndroidAgentTest() {
    auto plugin = std::make_unique<FakeDiscoveryPlugin>(journal_);
    // Taken before the move, after which the local pointer is empty. It stays usable as long as
    // the agent keeps the double.
    plugin_ = plugin.get();
    agent_ = std::make_unique<ConsoleDiscoveryAgentAndroid>(std::move(plugin), &activity_);
  }

  // Only its address matters: the tests check that this pointer reaches the plug-in. Declared
  // before the agent, so it also outlives it.
  int activity_ = 0;
  std::shared_ptr<PluginJournal> journal_ = std::make_shared<PluginJournal>();
  FakeDiscoveryPlugin* plugin_ = nullptr;
  std::unique_ptr<ConsoleDiscoveryAgentAndroid> agent_;
  log::LogCapture log_;
};

TEST_F(AndroidAgentTest, ReportsThePluginsConsolesOnceItIsDone) {
  // The context is handed over during construction, before any Update or Discover.
  ASSERT_EQ(journal_->contexts, std::vector<void*>{&activity_});
  AgentRecorder recorder(*agent_);
  agent_->Update();
  EXPECT_EQ(recorder.round.completions, 0) << "created completed: nothing to report before a Discover";

  agent_->Discover();
  ASSERT_EQ(journal_->discovers.size(), 1u);
  EXPECT_EQ(journal_->discovers[0], TitleDatabase::GetPlatformTitleIDs(ConsoleType::PS4));
  EXPECT_EQ(journal_->discovers[0].size(), 29u);

  // The list is filled before the completed flag is set, to show that the agent waits for the flag
  // and not for consoles to appear.
  plugin_->consoles = {{"127.0.0.21", "Den", "KXPE20002"}, {"127.0.0.22", "Attic", "KXPA21001"}};
  agent_->Update();
  agent_->Update();
  EXPECT_EQ(journal_->reads, 0) << "nothing is read before the plug-in completes";
  EXPECT_EQ(recorder.round.discoveredEvents, 0);

  plugin_->completed = true;
  agent_->Update();
  // One update before Discover, two while waiting and one that completes make 4.
  EXPECT_EQ(journal_->updates, 4) << "update() at every Update, before anything else";
  ASSERT_EQ(recorder.round.reported.size(), 2u);
  const ConsoleServer& den = recorder.round.reported[0];
  EXPECT_EQ(den.PairingUrl, "http://127.0.0.21:8080");
  EXPECT_EQ(den.DisplayName, "Den");
  EXPECT_EQ(den.TitleId, "KXPE20002");
  EXPECT_EQ(den.Platform, ConsoleType::PS4);
  // The legacy protocol: these consoles are reached by URL.
  EXPECT_EQ(den.Protocol, "v1.kx.controller.discovery");
  EXPECT_EQ(recorder.round.completions, 1);
  EXPECT_EQ(agent_->Consoles(), recorder.round.reported);

  // A finished round stays finished: another Update completes nothing again, and the read count
  // ends at 2 for the two consoles.
  agent_->Update();
  EXPECT_EQ(recorder.round.completions, 1);
  EXPECT_EQ(journal_->reads, 2);
}

TEST_F(AndroidAgentTest, ReportsAnEmptyListAndCannotBeCancelled) {
  AgentRecorder recorder(*agent_);
  agent_->Discover();
  // Cancel does no more than log here, so the round goes on and still completes below.
  agent_->Cancel();
  EXPECT_TRUE(log_.Has(log::Level::Error, "ConsoleDiscoveryAgentSony: cancel not implemented"));
  plugin_->completed = true;
  agent_->Update();
  // An empty result is reported as one event with an empty list, not left out.
  EXPECT_EQ(recorder.round.discoveredEvents, 1);
  EXPECT_TRUE(recorder.round.reported.empty());
  EXPECT_EQ(recorder.round.completions, 1);

  agent_->Dispose();
  EXPECT_TRUE(journal_->released);
  // After Dispose both calls must simply return; getting through them is the whole check.
  agent_->Update();
  agent_->Discover();
}

TEST(AndroidAgentWithoutPluginTest, CompletesEmptyInsteadOfKeepingTheRoundOpen) {
  // The platform layer could not make the plug-in object.
  ConsoleDiscoveryAgentAndroid agent(nullptr, nullptr);
  AgentRecorder recorder(agent);
  agent.Update();
  EXPECT_EQ(recorder.round.completions, 0) << "no round yet";
  agent.Discover();
  // The first Update after Discover may complete the round, and the second must not complete it
  // again.
  agent.Update();
  agent.Update();
  EXPECT_EQ(recorder.round.completions, 1);
  EXPECT_TRUE(recorder.round.reported.empty());
}

TEST(DiscoveryAgentFactoryTest, BuildsTheAndroidAgentOnlyOnAndroid) {
  log::LogCapture log;
  auto journal = std::make_shared<PluginJournal>();
  int activity = 0;
  SetDiscoveryAgentPluginHost({[journal] { return std::make_unique<FakeDiscoveryPlugin>(journal); }, &activity});

  Application& app = Application::Current();
  // The platform name and the plug-in host outlive this test, so both are put back before the
  // later checks, whatever those find.
  const std::string platform = app.platform;
  auto desktop = DiscoveryAgentFactory::BuildPlatformAgent();
  EXPECT_NE(dynamic_cast<ConsoleDiscoveryAgentStub*>(desktop.get()), nullptr);
  EXPECT_TRUE(log.Has(log::Level::Info, "[DiscoveryAgentFactory] BuildPlatformAgent - Create ConsoleDiscoveryAgentStub"));

  app.platform = "android";
  auto android = DiscoveryAgentFactory::BuildPlatformAgent();
  app.platform = platform;
  SetDiscoveryAgentPluginHost({});
  EXPECT_NE(dynamic_cast<ConsoleDiscoveryAgentAndroid*>(android.get()), nullptr);
  EXPECT_TRUE(
      log.Has(log::Level::Info, "[DiscoveryAgentFactory] BuildPlatformAgent - Create ConsoleDiscoveryAgentAndroid"));
  EXPECT_EQ(journal->contexts, std::vector<void*>{&activity});
}

TEST(AndroidRoundTest, TheRoundWaitsForThePluginAndMergesItsConsoles) {
  log::SetStderrLevel(log::Level::Warning);
  testing::UdpTestSocket console;
  auto journal = std::make_shared<PluginJournal>();
  FakeDiscoveryPlugin* plugin = nullptr;
  ConsoleDiscoveringManager::Options options;
  options.udp = testing::LoopbackSettings("127.0.0.1", console.port(), std::chrono::milliseconds(300));
  // Runs when the manager builds its agents, so `plugin` is null until then. The pointer is taken
  // before ownership moves into the agent.
  options.buildPlatformAgent = [&] {
    auto owned = std::make_unique<FakeDiscoveryPlugin>(journal);
    plugin = owned.get();
    return std::make_unique<ConsoleDiscoveryAgentAndroid>(std::move(owned), nullptr);
  };
  DiscoveryWorld world(options);
  world.manager().Discover();
  auto query = console.Receive(2000);
  ASSERT_TRUE(query);
  // The console answers over UDP as well as through the plug-in.
  console.SendTo("127.0.0.1", query->fromPort,
                 R"({"consoleName":"Den","titleId":"KXPE20002","pairingUrl":"http://127.0.0.21:8080","protocol":"v1.kx.controller.discovery"})");
  // Well past the UDP round: the plug-in keeps the round open.
  world.driver().RunUntil([] { return false; }, 0.8);
  // The condition above is never true, so that call just lets 0.8 s pass against a UDP round of
  // 0.3 s. The one agent still searching is therefore the plug-in's.
  EXPECT_TRUE(world.results.empty());
  EXPECT_EQ(world.manager().searchingAgents(), 1);

  plugin->consoles = {{"127.0.0.21", "Den (plug-in)", "KXPE20002"}, {"127.0.0.22", "Attic", "KXPA21001"}};
  plugin->completed = true;
  ASSERT_TRUE(world.RunUntilCompleted());
  std::vector<std::string> names;
  for (const auto& c : world.results[0].consoles) names.push_back(*c.DisplayName);
  EXPECT_THAT(names, ::testing::ElementsAre("Den", "Attic"));
  log::SetStderrLevel(log::Level::Info);
}

}  // namespace
}  // namespace kx
