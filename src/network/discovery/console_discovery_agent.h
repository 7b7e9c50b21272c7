// One way of finding consoles, run by ConsoleDiscoveringManager a round at
// a time. An agent reports what it found with OnConsoleDiscovered and the
// end of its search with OnCompleted, both on the frame thread (from
// Update; the stub completes inside Discover).
#pragma once

#include <vector>

#include "network/console/console_server.h"
#include "platform/engine/event.h"

namespace kx {

struct OnConsoleDiscoveredArgs {
  std::vector<ConsoleServer> consoles;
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
  virtual void Dispose() = 0;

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
