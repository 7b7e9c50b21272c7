// The platform agent on Android: asks the discovery plug-in for the consoles
// running one of the PS4 titles of the title table and reports them all at
// once when the plug-in says it is done.
//
// The plug-in's consoles speak the legacy protocol, reached by URL: their
// descriptors carry the "v1." + root protocol string, which the session
// offers as its WebSocket subprotocol.
#pragma once

#include <memory>

#include "network/discovery/console_discovery_agent.h"
#include "network/discovery/discovery_agent_plugin.h"

namespace kx {

class ConsoleDiscoveryAgentAndroid final : public ConsoleDiscoveryAgent {
 public:
  // Calls setContext(activity) on the plug-in at once.
  ConsoleDiscoveryAgentAndroid(std::unique_ptr<IDiscoveryAgentPlugin> plugin, void* activity);

  void Discover() override;
  // The plug-in cannot be stopped: its search runs on.
  void Cancel() override;
  void Update() override;
  // The plug-in is polled every frame until its search is over.
  double IdleSeconds() const override;
  // Releases the plug-in object.
  void Dispose() override;

 private:
  std::unique_ptr<IDiscoveryAgentPlugin> plugin_;
  bool _isCompleted = true;
};

}  // namespace kx
