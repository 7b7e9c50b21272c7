// What the discovery relay needs of the console session: its connected and
// disconnected events and the console it is connected to. The session
// itself offers these (OnConsoleConnected, OnConsoleDisconnected, console);
// this keeps the relay to the three.
#pragma once

#include <functional>
#include <optional>

#include "network/console/console_server.h"
#include "platform/engine/event.h"

namespace kx {

class IDiscoveryRelaySession {
 public:
  virtual ~IDiscoveryRelaySession() = default;

  // The handler runs on the frame thread at each OnConsoleConnected
  // (handshake completed) while the subscription lives.
  virtual Subscription SubscribeConsoleConnected(std::function<void()> handler) = 0;
  // The same for OnConsoleDisconnected.
  virtual Subscription SubscribeConsoleDisconnected(std::function<void()> handler) = 0;
  // The console passed to the session's last Connect; none before any.
  virtual std::optional<ConsoleServer> SessionConsole() const = 0;
};

}  // namespace kx
