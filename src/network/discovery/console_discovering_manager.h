// Runs one discovery round at a time over its agents (the UDP broadcast
// agent, then the platform agent), resolves the pairing codes of what they
// found through the online service, keeps the consoles that can be reached
// by URL and reports them, with the failure of the player's own pairing
// code, through OnCompleted. Lives on the connection manager's object.
//
// Frame thread only: Discover, Cancel, the agents' Update and events, and
// the wait for the pairing codes. The event lists may be subscribed to from
// any thread. Between rounds it needs no frame; during one, what its agents
// say and the end of the pairing-code wait.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "network/console/console_server.h"
#include "network/discovery/console_discovery_agent.h"
#include "network/discovery/discovery_settings.h"
// The service's rejection value; only the header (a plain record) is used.
#include "online/http/http_request_state.h"
#include "network/discovery/pairing_code_resolver.h"
#include "platform/engine/component.h"
#include "platform/engine/event.h"

namespace kx {

class ConsoleDiscoveringManager : public Component {
 public:
  // (consoles, errorCodeTest): the round's consoles and the failure of the
  // player's pairing code, if any.
  using CompletedHandler = Event<const std::vector<ConsoleServer>&, const std::optional<HTTPReqStateStatusCode>&>;
  using AgentBuilder = std::function<std::unique_ptr<ConsoleDiscoveryAgent>()>;

  struct Options {
    // The UDP agent's ports, addresses and times.
    DiscoverySettings udp;
    // Null: the UDP agent on `udp`, and DiscoveryAgentFactory's platform agent.
    AgentBuilder buildUdpAgent;
    AgentBuilder buildPlatformAgent;
    // Null: every pairing code fails to resolve (without an error value).
    std::shared_ptr<IPairingCodeResolver> pairingCodeResolver;
    // The pairing code the connection flow holds when the codes are
    // resolved; null: the code given to the round's Discover.
    std::function<std::optional<std::string>()> playerPairingCode;
    // The whole resolution of a round's pairing codes (every request it
    // makes) ends within this many seconds: OnlineEngine.TimeoutDisconnection.
    double pairingResolutionTimeoutSeconds = 20.0;
  };

  ConsoleDiscoveringManager();
  explicit ConsoleDiscoveringManager(Options options);
  ~ConsoleDiscoveringManager() override;

  // Starts a round; a non-empty `pairingCode` adds a console known only by
  // that code.
  void Discover(const std::optional<std::string>& pairingCode = std::nullopt);
  // Ends the round without a report.
  void Cancel();

  bool IsSearching() const { return _isSearching; }
  // The current (or last) round's consoles.
  const std::vector<ConsoleServer>& Consoles() const { return _consoles; }
  // Failure of the resolution of the player's pairing code in the last round.
  std::optional<HTTPReqStateStatusCode> connectionError;
  CompletedHandler OnCompleted;

  const std::vector<std::unique_ptr<ConsoleDiscoveryAgent>>& discoveryAgents() const { return _discoveryAgents; }
  int32_t searchingAgents() const { return _searchingAgents; }
  // The traffic of every agent that measures its own, added up.
  DiscoveryTraffic Traffic() const;

  double IdleSeconds() const override;

  // The online side is connected after the scene starts.
  void SetPairingCodeResolver(std::shared_ptr<IPairingCodeResolver> resolver);
  void SetPlayerPairingCodeSource(std::function<std::optional<std::string>()> source);

 protected:
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  // Builds the agents once (at Start, or at a Discover that comes first).
  void SetUpAgents();
  void HandleOnConsoleDiscovered(const OnConsoleDiscoveredArgs& args);
  void HandleOnCompleted();
  void ResolvePairingCodes();
  void CompleteWhenResolved();
  // A resolution whose answer cannot make a console fails like a request.
  void FailResolution(const std::string& code, const std::string& why);
  void CompleteDiscovery();
  std::optional<std::string> PlayerPairingCode() const;

  Options options_;
  bool setUp_ = false;
  bool _isSearching = false;
  std::vector<ConsoleServer> _consoles;
  std::vector<std::unique_ptr<ConsoleDiscoveryAgent>> _discoveryAgents;
  SubscriptionBag agentSubscriptions_;
  int32_t _searchingAgents = 0;
  // Bumped by every Discover and Cancel, so that late answers of the
  // service for an earlier round are ignored.
  uint64_t round_ = 0;
  std::optional<std::string> roundPairingCode_;
  // Resolutions of the round still unsettled; null outside the wait.
  std::shared_ptr<int> pendingResolutions_;
  double resolutionStartedAt_ = 0;
  // The codes of the resolutions still unsettled.
  std::shared_ptr<std::vector<std::string>> unsettledCodes_;
};

}  // namespace kx
