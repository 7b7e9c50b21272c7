// One way of finding consoles, run by ConsoleDiscoveringManager a round at
// a time. An agent reports what it found with OnConsoleDiscovered and the
// end of its search with OnCompleted, both on the frame thread (from
// Update; the stub completes inside Discover).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "network/console/console_server.h"
#include "platform/engine/event.h"

namespace kx {

struct OnConsoleDiscoveredArgs {
  std::vector<ConsoleServer> consoles;
};

// What an agent sent and received since it was made, for the network
// self-test. Agents that cannot see their traffic (the platform's) leave
// `measured` false.
struct DiscoveryTraffic {
  bool measured = false;
  uint64_t queriesSent = 0;
  // Queries that could not be sent, the socket that could not be opened
  // counting as one; `lastError` says why.
  uint64_t queryFailures = 0;
  uint64_t datagramsReceived = 0;
  std::string lastError;
};

class ConsoleDiscoveryAgent {
 public:
  virtual ~ConsoleDiscoveryAgent() = default;
  ConsoleDiscoveryAgent(const ConsoleDiscoveryAgent&) = delete;
  ConsoleDiscoveryAgent& operator=(const ConsoleDiscoveryAgent&) = delete;

  Event<> OnCompleted;
  Event<const OnConsoleDiscoveredArgs&> OnConsoleDiscovered;

  // What this agent found in the current (or last) round.
  const std::vector<ConsoleServer>& Consoles() const { return _consoles; }

  virtual void Discover() = 0;
  virtual void Cancel() = 0;
  // Every frame while the manager's round runs.
  virtual void Update() = 0;
  // Real seconds Update can wait while the round runs: it would change
  // nothing before then, and whatever another thread hands it wakes the
  // frame loop. The default (0) suits an agent that polls every frame.
  virtual double IdleSeconds() const { return 0; }
  virtual void Dispose() = 0;
  virtual DiscoveryTraffic Traffic() const { return {}; }

  // True when some console of `list` has the new one's non-empty pairing
  // URL, or its non-empty pairing code.
  static bool ConsoleAlreadyInTheList(const ConsoleServer& newConsole, const std::vector<ConsoleServer>& list);

 protected:
  ConsoleDiscoveryAgent() = default;

  void RaiseOnCompletedEvent() { OnCompleted.Raise(); }
  void RaiseOnConsoleDiscoveredEvent(const OnConsoleDiscoveredArgs& args) { OnConsoleDiscovered.Raise(args); }

  std::vector<ConsoleServer> _consoles;
};

}  // namespace kx
