// Settings of the HTTP engines, with the app's values as defaults so that
// tests can shorten the limits or trust a test certificate.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include "platform/build_settings.h"

namespace kx {

// The overall limit of every controller-service request (and the wait of the
// console WebSocket).
inline constexpr std::chrono::seconds kTimeoutDisconnection{20};

struct HttpEngineSettings {
  // The whole exchange, connection included.
  double timeoutSeconds = static_cast<double>(kTimeoutDisconnection.count());
  // Reaching the server; 0 leaves it to the overall limit.
  double connectTimeoutSeconds = 0;
  // CA bundle (PEM) for https; empty uses the system's trust store.
  std::string caFile = build::KX_HTTP_CA_FILE;
  // A longer answer body is refused (a transport error, state Error).
  size_t maxAnswerBytes = 4 * 1024 * 1024;
  // How much of an error answer its log line quotes.
  size_t errorQuoteBytes = 1024;
};

}  // namespace kx
