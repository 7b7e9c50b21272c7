// Time limits of the console session and how it builds its connection. The
// defaults are the production values; tests shorten the limits and may put a
// connection of their own in place of the WebSocket one.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "network/message_connection/msg_connection.h"
#include "network/message_connection/ws_msg_connection_settings.h"
#include "network/session/link_quality.h"

namespace kx {

// Everything a connection is built from.
struct ConsoleConnectionRequest {
  std::string url;
  bool requiresPunchPairing = false;
  std::string pinnedCertificate;
  std::vector<std::string> protocols;
  WSMsgConnectionSettings settings;
};

struct ConsoleNetworkManagerSettings {
  // Seconds allowed in Connecting before the session gives up.
  double connectionTimeoutSeconds = 15.0;
  // Bytes of received messages that may wait for the frame thread; beyond
  // that the connection stops reading until the queue is drained.
  size_t maxQueuedMessageBytes = 8 * 1024 * 1024;
  // How much of a received message its log line quotes.
  size_t messageLogBytes = 1024;
  // Heartbeat 5 s, ping and close waits 20 s, punch accept wait 20 s.
  WSMsgConnectionSettings connection;
  // When the link counts as weak or lost, and how often it is reported.
  LinkQualitySettings link;
  // Builds the connection; empty: a WSMsgConnection. Null from it means the
  // connection could not be built.
  std::function<std::unique_ptr<MsgConnection>(const ConsoleConnectionRequest&)> connectionFactory;
};

}  // namespace kx
