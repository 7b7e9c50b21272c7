// Doubles for discovery: the online service's pairing-code resolution, the
// Android discovery plug-in, and an agent the test drives by hand.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "json/json.h"
#include "network/discovery/console_discovery_agent.h"
#include "network/discovery/discovery_agent_plugin.h"
#include "network/discovery/pairing_code_resolver.h"
#include "online/http/http_request_state.h"

namespace kx::testing {

// Answers per code: the pairing information, a rejection with an error
// value, a rejection without one, or held until the test settles it.
class FakePairingCodeResolver : public IPairingCodeResolver {
 public:
  enum class Kind { Resolve, RejectWithStatus, RejectWithoutValue, Hold };
  struct Answer {
    Kind kind = Kind::Resolve;
    std::string info;  // pairing information (JSON text) for Resolve
    HTTPReqStateStatusCode status;
  };

  void Set(const std::string& code, Answer answer) { answers_[code] = std::move(answer); }

  Promise<LightJSON::JSONPtr> ResolvePairingCode(const std::string& pairingCode) override {
    asked.push_back(pairingCode);
    auto it = answers_.find(pairingCode);
    if (it == answers_.end()) return Promise<LightJSON::JSONPtr>::Rejected(HTTPReqStateStatusCode(HttpRequestState::Finished, 404));
    const Answer& answer = it->second;
    switch (answer.kind) {
      case Kind::Resolve: return Promise<LightJSON::JSONPtr>::Resolved(LightJSON::JSON::Parse(answer.info));
      case Kind::RejectWithStatus: return Promise<LightJSON::JSONPtr>::Rejected(answer.status);
      case Kind::RejectWithoutValue: return Promise<LightJSON::JSONPtr>::Rejected();
      case Kind::Hold: break;
    }
    held[pairingCode] = Promise<LightJSON::JSONPtr>();
    return held[pairingCode];
  }

  std::vector<std::string> asked;
  std::map<std::string, Promise<LightJSON::JSONPtr>> held;

 private:
  std::map<std::string, Answer> answers_;
};

// What the Android agent did with the plug-in, kept after the plug-in goes.
struct PluginJournal {
  std::vector<void*> contexts;
  std::vector<std::vector<std::string>> discovers;
  int updates = 0;
  int reads = 0;  // getDiscoveredConsole calls
  bool released = false;
};

class FakeDiscoveryPlugin : public IDiscoveryAgentPlugin {
 public:
  explicit FakeDiscoveryPlugin(std::shared_ptr<PluginJournal> journal) : journal_(std::move(journal)) {}
  ~FakeDiscoveryPlugin() override { journal_->released = true; }

  void setContext(void* activity) override { journal_->contexts.push_back(activity); }
  void discover(const std::vector<std::string>& titleIds) override { journal_->discovers.push_back(titleIds); }
  void update() override { ++journal_->updates; }
  bool isCompleted() override { return completed; }
  int getDiscoveredConsoleCount() override { return static_cast<int>(consoles.size()); }
  std::optional<DiscoveredConsoleObject> getDiscoveredConsole(int index) override {
    ++journal_->reads;
    return consoles.at(static_cast<size_t>(index));
  }

  bool completed = false;
  std::vector<DiscoveredConsoleObject> consoles;

 private:
  std::shared_ptr<PluginJournal> journal_;
};

// Reports what the test tells it, when the test says.
class ManualAgent : public ConsoleDiscoveryAgent {
 public:
  void Discover() override { ++discovers; }
  void Cancel() override { ++cancels; }
  void Update() override {}
  double IdleSeconds() const override { return idleSeconds; }
  void Dispose() override { disposed = true; }

  void Report(std::vector<ConsoleServer> consoles) {
    _consoles.insert(_consoles.end(), consoles.begin(), consoles.end());
    RaiseOnConsoleDiscoveredEvent(OnConsoleDiscoveredArgs{std::move(consoles)});
  }
  void Complete() { RaiseOnCompletedEvent(); }

  int discovers = 0;
  int cancels = 0;
  bool disposed = false;
  // What it tells the manager: 0 (polled every frame) unless the test says.
  double idleSeconds = 0;
};

}  // namespace kx::testing
