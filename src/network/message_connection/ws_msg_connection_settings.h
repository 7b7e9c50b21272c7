// Time limits and sizes of a WebSocket message connection. The defaults are
// the production values; tests shorten them.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

#include "network/message_connection/receive_window.h"

namespace kx {

inline constexpr int kHeartbeatPeriodMs = 5000;
inline constexpr int kWebSocketWaitTimeMs = 20000;
inline constexpr int kAcceptTimeoutMs = 20000;

struct WSMsgConnectionSettings {
  // Pause between two heartbeat rounds (unsolicited pong, then ping).
  std::chrono::milliseconds heartbeatPeriod{kHeartbeatPeriodMs};
  // How long a ping waits for its pong, and how long the close handshake may take.
  std::chrono::milliseconds waitTime{kWebSocketWaitTimeMs};
  // Punch mode: how long the phone waits for the console's TCP connection.
  std::chrono::milliseconds acceptTimeout{kAcceptTimeoutMs};
  // A received message larger than this ends the connection with status 1009.
  std::size_t maxMessageBytes = 1024 * 1024;
  // Punch mode: the local address the listener binds to (all IPv4 addresses).
  std::string punchListenAddress = "0.0.0.0";
  // Received messages waiting for their reader; when full, the connection
  // stops reading from the socket until the reader makes room. None: no
  // bound (the reader keeps up by itself).
  std::shared_ptr<ReceiveWindow> receiveWindow;
};

}  // namespace kx
