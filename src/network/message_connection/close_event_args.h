// The end of a message connection: its close status and reason, also when
// opening it failed.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace kx {

// Why a connection ended, beyond its close status and reason: what the
// transport knows of the cause. Every field is optional.
struct CloseCause {
  // Where it ended: "address", "resolve", "connect", "listen", "tls",
  // "upgrade", "protocol", "peer", "local", "send", "read".
  std::string stage;
  // The HTTP status of a refused upgrade.
  int httpStatus = 0;
  // "pin-mismatch", "untrusted", "failed" for a TLS handshake that failed.
  std::string tlsVerdict;
  // The time limit that ran out: "accept", "ping", "close".
  std::string timeout;
  // A close frame came from the peer with this status (0: none came).
  uint16_t peerCode = 0;
};

struct CloseEventArgs {
  CloseEventArgs() = default;
  CloseEventArgs(uint16_t code, std::string reason, CloseCause cause = {})
      : Code(code), Reason(std::move(reason)), Cause(std::move(cause)) {}

  uint16_t Code = 0;
  std::string Reason;
  // Beside the status: what the transport knows of the cause.
  CloseCause Cause;
};

}  // namespace kx
