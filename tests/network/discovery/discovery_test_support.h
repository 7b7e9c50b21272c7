// Shared pieces of the discovery tests: loopback settings with short
// rounds, console emulators answering on loopback, a UDP agent run by hand
// and a discovery manager on a headless engine.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "console_emulator/emulator.h"
#include "console_emulator/scenario.h"
#include "network/discovery/console_discovering_manager.h"
#include "network/discovery/console_discovery_agent.h"
#include "network/discovery/discovery_settings.h"
#include "platform/engine/engine.h"
#include "platform/engine/headless_driver.h"
#include "platform/log/log.h"
#include "udp_test_socket.h"

namespace kx::testing {

// Loopback only, a free answer port, queries every 100 ms for `round`.
inline DiscoverySettings LoopbackSettings(std::string destinationAddress, uint16_t destinationPort,
                                          std::chrono::milliseconds round = std::chrono::milliseconds(800)) {
  DiscoverySettings settings;
  settings.localAddress = "127.0.0.1";
  // Picked anew on each call, so that agents in different tests or cases do not compete for one
  // port.
  settings.localPort = FreeUdpPort();
  settings.destinationAddress = std::move(destinationAddress);
  settings.destinationPort = destinationPort;
  // With the default round of 800 ms that makes about eight queries.
  settings.queryPeriod = std::chrono::milliseconds(100);
  settings.roundLength = round;
  return settings;
}

// A console emulator whose discovery responder answers the phone's port.
inline console_emulator::EmulatorConfig AnsweringEmulator(uint16_t answerPort) {
  console_emulator::EmulatorConfig config;
  // Port 0 lets the system choose, here and for discoveryPort, so a test asks the running emulator
  // for its address.
  config.port = 0;
  config.discovery = true;
  config.discoveryPort = 0;
  config.answerPort = answerPort;
  config.identity.titleId = "KXPE22002";
  config.identity.consoleName = "Emulated console";
  config.closeTimeoutSeconds = 1;
  config.upgradeTimeoutSeconds = 2;
  return config;
}

inline std::unique_ptr<console_emulator::ConsoleEmulator> StartEmulator(console_emulator::EmulatorConfig config) {
  auto emulator =
      std::make_unique<console_emulator::ConsoleEmulator>(std::move(config), console_emulator::DefaultScenario());
  std::string error;
  // EXPECT rather than ASSERT, which cannot be used in a function that returns a value; after a
  // failed start the caller still gets an emulator, though not a running one.
  EXPECT_TRUE(emulator->Start(&error)) << error;
  return emulator;
}

// Everything one agent raised in a round.
struct AgentRound {
  std::vector<ConsoleServer> reported;
  // Counted apart from the consoles, because one event can carry several.
  int discoveredEvents = 0;
  int completions = 0;
};

class AgentRecorder {
 public:
  // The handlers capture this, so the recorder must stay where it was built, and it has to exist
  // before Discover to see everything raised.
  explicit AgentRecorder(ConsoleDiscoveryAgent& agent) : agent_(agent) {
    discovered_ = agent.OnConsoleDiscovered.Subscribe([this](const OnConsoleDiscoveredArgs& args) {
      ++round.discoveredEvents;
      round.reported.insert(round.reported.end(), args.consoles.begin(), args.consoles.end());
    });
    completed_ = agent.OnCompleted.Subscribe([this] { ++round.completions; });
  }
  // Updates the agent as a frame loop would until it completes.
  bool UpdateUntilCompleted(double seconds = 10) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // completions is not reset here, so a second round on the same recorder returns true at once
    // unless the caller clears round first.
    while (round.completions == 0) {
      agent_.Update();
      // Real time, since a UDP agent's answers come from its socket thread; the check follows
      // Update, so even a limit of 0 seconds allows one.
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }

  AgentRound round;

 private:
  ConsoleDiscoveryAgent& agent_;
  Subscription discovered_;
  Subscription completed_;
};

struct RoundResult {
  std::vector<ConsoleServer> consoles;
  std::optional<HTTPReqStateStatusCode> error;
};

// A discovery manager on a fresh engine, with its results recorded.
class DiscoveryWorld {
 public:
  // With subscribe false nothing is recorded: results stays empty and RunUntilCompleted runs into
  // its time limit.
  explicit DiscoveryWorld(ConsoleDiscoveringManager::Options options, bool subscribe = true) {
    engine_ = std::make_unique<Engine>();
    driver_ = std::make_unique<HeadlessDriver>(*engine_);
    manager_ = engine_->CreateElement("ConnectionManager")->AddComponent<ConsoleDiscoveringManager>(std::move(options));
    if (subscribe) {
      subscription_ = manager_->OnCompleted.Subscribe(
          [this](const std::vector<ConsoleServer>& consoles, const std::optional<HTTPReqStateStatusCode>& error) {
            results.push_back(RoundResult{consoles, error});
          });
    }
    driver_->Step();
  }

  ConsoleDiscoveringManager& manager() { return *manager_; }
  HeadlessDriver& driver() { return *driver_; }
  Engine& engine() { return *engine_; }
  bool RunUntilCompleted(size_t rounds = 1, double seconds = 10) {
    // Counts the results since construction, not since the call: to wait for a second round, pass
    // 2.
    return driver_->RunUntil([&] { return results.size() >= rounds; }, seconds);
  }
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) driver_->Step();
  }

  std::vector<RoundResult> results;

 private:
  // Members are destroyed from the last to the first: the subscription, then the driver, then the
  // engine it refers to, where the manager's element lives.
  std::unique_ptr<Engine> engine_;
  std::unique_ptr<HeadlessDriver> driver_;
  ConsoleDiscoveringManager* manager_ = nullptr;
  Subscription subscription_;
};

}  // namespace kx::testing
