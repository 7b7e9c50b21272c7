/*
 * Chooses the discovery agent for the running platform and keeps the process-wide plug-in host
 * that the Android choice depends on. The host has to be set before an agent is built, because a
 * later one does not change an agent already made.
 */
#include "network/discovery/discovery_agent_factory.h"

#include <mutex>

#include "network/discovery/console_discovery_agent_android.h"
#include "network/discovery/console_discovery_agent_stub.h"
#include "platform/engine/application.h"
#include "platform/log/log.h"

namespace kx {

namespace {

std::mutex gHostMutex;
DiscoveryAgentPluginHost gHost;

}  // namespace

void SetDiscoveryAgentPluginHost(DiscoveryAgentPluginHost host) {
  std::lock_guard<std::mutex> lock(gHostMutex);
  gHost = std::move(host);
}

DiscoveryAgentPluginHost GetDiscoveryAgentPluginHost() {
  std::lock_guard<std::mutex> lock(gHostMutex);
  return gHost;
}

std::unique_ptr<ConsoleDiscoveryAgent> DiscoveryAgentFactory::BuildPlatformAgent() {
  if (Application::Current().platform == "android") {
    // Works on a copy, so gHostMutex is not held while the plug-in is being constructed.
    DiscoveryAgentPluginHost host = GetDiscoveryAgentPluginHost();
    if (host.create) {
      log::Info("[DiscoveryAgentFactory] BuildPlatformAgent - Create ConsoleDiscoveryAgentAndroid");
      return std::make_unique<ConsoleDiscoveryAgentAndroid>(host.create(), host.currentActivity);
    }
    // Falls through to the stub, so the caller still gets an agent.
    log::Error("[DiscoveryAgentFactory] BuildPlatformAgent - No discovery plug-in is installed");
  }
  log::Info("[DiscoveryAgentFactory] BuildPlatformAgent - Create ConsoleDiscoveryAgentStub");
  return std::make_unique<ConsoleDiscoveryAgentStub>();
}

}  // namespace kx
