// Builds the platform agent: the plug-in agent on Android, the stub
// elsewhere.
#pragma once

#include <memory>

#include "network/discovery/console_discovery_agent.h"

namespace kx {

class DiscoveryAgentFactory {
 public:
  static std::unique_ptr<ConsoleDiscoveryAgent> BuildPlatformAgent();
};

}  // namespace kx
