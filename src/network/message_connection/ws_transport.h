// The network side of a WebSocket message connection: dialling or punch
// accepting, TLS, the upgrade, the read loop, the write queue, the heartbeat
// and the close handshake. Every member runs on the connection's own network
// thread (the io_context passed in); the owner hears back through a listener.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "network/message_connection/close_event_args.h"
#include "network/message_connection/pinned_public_key.h"
#include "network/message_connection/ws_msg_connection_settings.h"
#include "network/message_connection/ws_url.h"

namespace boost::asio {
class io_context;
}  // namespace boost::asio

namespace kx {

// Called on the network thread. After OnTransportClose nothing more comes.
class TransportListener {
 public:
  virtual void OnTransportOpen() = 0;
  virtual void OnTransportMessage(std::string text) = 0;
  virtual void OnTransportPunch(uint16_t port) = 0;
  virtual void OnTransportClose(uint16_t code, std::string reason, const CloseCause& cause) = 0;
  // The peer answered a heartbeat ping after `roundTrip`.
  virtual void OnTransportHeartbeat(std::chrono::steady_clock::duration /*roundTrip*/) {}

 protected:
  ~TransportListener() = default;
};

struct TransportOptions {
  WsUrl url;
  bool punch = false;
  std::vector<std::string> protocols;
  // Set when a certificate was pinned and it could be read.
  std::shared_ptr<const PinnedPublicKey> pin;
  // Set when the connection cannot even be tried (a malformed address, an
  // unreadable pinned certificate): Start reports this close at once.
  std::optional<std::pair<uint16_t, std::string>> startFailure;
  WSMsgConnectionSettings settings;
};

// Close statuses the transport reports for its own failures.
namespace close_status {
inline constexpr uint16_t kProtocolError = 1002;
inline constexpr uint16_t kBadPayload = 1007;
inline constexpr uint16_t kNoStatus = 1005;
inline constexpr uint16_t kAbnormal = 1006;
inline constexpr uint16_t kTooBig = 1009;
inline constexpr uint16_t kNatPunchTimeout = 1016;
inline constexpr uint16_t kTlsFailure = 1015;
}  // namespace close_status

class WsTransport {
 public:
  static std::shared_ptr<WsTransport> Create(boost::asio::io_context& io, TransportOptions options,
                                             TransportListener* listener);
  virtual ~WsTransport() = default;

  // All of these must run on the network thread.
  virtual void Start() = 0;
  virtual void Send(std::string text) = 0;
  virtual void Close(uint16_t code, std::string reason) = 0;
  // No listener call happens after this.
  virtual void Detach() = 0;
};

}  // namespace kx
