// The platform agent where the platform has no plug-in: it finds nothing
// and completes inside Discover.
#pragma once

#include <limits>

#include "network/discovery/console_discovery_agent.h"

namespace kx {

class ConsoleDiscoveryAgentStub final : public ConsoleDiscoveryAgent {
 public:
  void Discover() override { RaiseOnCompletedEvent(); }
  void Cancel() override {}
  void Update() override {}
  double IdleSeconds() const override { return std::numeric_limits<double>::infinity(); }
  void Dispose() override {}
};

}  // namespace kx
