// The message connection over a WebSocket client: TLS with the console's
// pinned public key, a heartbeat that notices a vanished console, and the
// punch mode in which the phone waits for the console to connect to it and
// then stays the WebSocket client on that connection.
//
// Each connection runs its own network thread, started by the first
// ConnectAsync or CloseAsync; every event is raised there. A connection is
// used once: it opens at most once and reports exactly one close, also when
// it never opened. Destroying it stops its thread and raises nothing more;
// it waits for an event handler that is running at that moment to return.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "network/message_connection/msg_connection.h"
#include "network/message_connection/ws_msg_connection_settings.h"
#include "network/message_connection/ws_transport.h"

namespace kx {

class WSMsgConnection final : public MsgConnection, private TransportListener {
 public:
  using Settings = WSMsgConnectionSettings;

  static constexpr int AcceptTimeoutMs = kAcceptTimeoutMs;
  static constexpr uint16_t NatPunchTimeout = close_status::kNatPunchTimeout;

  // `pinnedCertificate` empty: the system's trust store and a host-name
  // check. Otherwise only a peer with that certificate's public key is
  // accepted.
  WSMsgConnection(std::string url, bool requiresPunchPairing, std::string pinnedCertificate,
                  std::vector<std::string> protocols, Settings settings = {});
  ~WSMsgConnection() override;

  void ConnectAsync() override;
  void CloseAsync(uint16_t code, std::string reason) override;
  // Written now; sent in order once the connection is open, dropped before.
  void SendAsync(LightJSON::JSONPtr message) override;
  void Update() override {}
  // Everything runs on the connection's own thread.
  double IdleSeconds() const override { return std::numeric_limits<double>::infinity(); }

  const std::string& url() const { return url_; }

 private:
  struct Runtime;

  void OnTransportOpen() override;
  void OnTransportMessage(std::string text) override;
  void OnTransportPunch(uint16_t port) override;
  void OnTransportClose(uint16_t code, std::string reason, const CloseCause& cause) override;
  void OnTransportHeartbeat(std::chrono::steady_clock::duration roundTrip) override;

  // Queues work for the network thread, starting it the first time.
  // Called under mutex_.
  template <class Work>
  void Post(Work work);

  const std::string url_;
  TransportOptions options_;

  std::mutex mutex_;
  bool connectRequested_ = false;
  std::shared_ptr<Runtime> runtime_;
  std::shared_ptr<WsTransport> _ws;
};

}  // namespace kx
