// The console session as the discovery relay sees it.
#pragma once

#include "network/discovery/discovery_relay_session.h"
#include "network/session/console_network_manager.h"
#include "platform/engine/weak_ref.h"

namespace kx {

// Lets the relay follow a session through three calls, so the relay itself never handles the event
// arguments.
class ConsoleNetworkManagerRelaySession final : public IDiscoveryRelaySession {
 public:
  explicit ConsoleNetworkManagerRelaySession(ConsoleNetworkManager* session) : session_(session) {}

  Subscription SubscribeConsoleConnected(std::function<void()> handler) override;
  Subscription SubscribeConsoleDisconnected(std::function<void()> handler) override;
  std::optional<ConsoleServer> SessionConsole() const override;

 private:
  // Looked up and tested for null at every use, since the session may be gone by then.
  WeakRef<ConsoleNetworkManager> session_;
};

}  // namespace kx
