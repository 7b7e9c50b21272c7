#include "network/message_connection/ws_msg_connection.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include <exception>
#include <thread>

#include "network/message_connection/pinned_public_key.h"
#include "network/message_connection/ws_url.h"
#include "platform/build_settings.h"
#include "platform/log/log.h"

namespace kx {

struct WSMsgConnection::Runtime {
  boost::asio::io_context io{1};
  std::thread thread;
};

WSMsgConnection::WSMsgConnection(std::string url, bool requiresPunchPairing, std::string pinnedCertificate,
                                 std::vector<std::string> protocols, Settings settings)
    : url_(std::move(url)) {
  options_.punch = requiresPunchPairing;
  options_.protocols = std::move(protocols);
  options_.settings = std::move(settings);
  if (auto parsed = WsUrl::Parse(url_)) {
    options_.url = std::move(*parsed);
  } else {
    log::Error("[WSMsgConnection] Constructor - Not a ws:// or wss:// address: " + url_);
    options_.startFailure = {close_status::kAbnormal, "Not a ws:// or wss:// address: " + url_};
  }
  if (!pinnedCertificate.empty()) {
    auto pin = PinnedPublicKey::FromCertificateText(pinnedCertificate, build::KX_CERT_IMPORT_PASSWORD);
    if (pin) {
      options_.pin = std::make_shared<const PinnedPublicKey>(std::move(*pin));
    } else if (options_.url.secure && !options_.startFailure) {
      // Never fall back to trusting anyone: this connection cannot succeed.
      log::Error("[WSMsgConnection] Constructor - The pinned certificate could not be read");
      options_.startFailure = {close_status::kTlsFailure, "The pinned certificate could not be read"};
    }
  }
}

WSMsgConnection::~WSMsgConnection() {
  std::shared_ptr<Runtime> runtime;
  std::shared_ptr<WsTransport> transport;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    runtime = std::move(runtime_);
    transport = std::move(_ws);
  }
  if (!runtime) return;
  runtime->io.stop();
  if (runtime->thread.get_id() == std::this_thread::get_id()) {
    // Destroyed from one of its own event handlers: the thread cannot wait
    // for itself. It finishes the current handler and ends, keeping the
    // io_context alive until then, and calls nothing of ours any more.
    transport->Detach();
    runtime->thread.detach();
    return;
  }
  runtime->thread.join();
  transport->Detach();
}

template <class Work>
void WSMsgConnection::Post(Work work) {
  bool start = !runtime_;
  if (start) {
    runtime_ = std::make_shared<Runtime>();
    _ws = WsTransport::Create(runtime_->io, options_, this);
  }
  boost::asio::post(runtime_->io, [transport = _ws, work = std::move(work)]() mutable { work(*transport); });
  if (!start) return;
  // Started after the first work is queued: run() returns as soon as it has
  // nothing to do, which after that first piece only happens once the
  // connection has closed. The thread owns a share of the runtime so that
  // it can outlive this object in the one case where it must (see the
  // destructor).
  runtime_->thread = std::thread([runtime = runtime_] {
    for (;;) {
      try {
        runtime->io.run();
        return;
      } catch (const std::exception& e) {
        log::Error(std::string("[WSMsgConnection] Run - Unexpected error on the network thread: ") + e.what());
      }
    }
  });
}

void WSMsgConnection::ConnectAsync() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (connectRequested_) {
    log::Warning("[WSMsgConnection] ConnectAsync - Already connecting; a connection is used once");
    return;
  }
  connectRequested_ = true;
  Post([](WsTransport& transport) { transport.Start(); });
}

void WSMsgConnection::CloseAsync(uint16_t code, std::string reason) {
  std::lock_guard<std::mutex> lock(mutex_);
  Post([code, reason = std::move(reason)](WsTransport& transport) mutable {
    transport.Close(code, std::move(reason));
  });
}

void WSMsgConnection::SendAsync(LightJSON::JSONPtr message) {
  // Written here so that the caller may change the document right after.
  std::string text = LightJSON::JSON::Stringify(message);
  std::lock_guard<std::mutex> lock(mutex_);
  if (!runtime_) {
    log::Warning("[WSMsgConnection] SendAsync - The connection is not open, message dropped");
    return;
  }
  Post([text = std::move(text)](WsTransport& transport) mutable { transport.Send(std::move(text)); });
}

void WSMsgConnection::OnTransportOpen() {
  log::Info("[WSMsgConnection] OnOpen - Connected to " + url_);
  onOpen();
}

void WSMsgConnection::OnTransportMessage(std::string text) {
  onMessage(JSONMessageEventArgs{LightJSON::JSON::TryParse(text), text.size()});
}

void WSMsgConnection::OnTransportPunch(uint16_t port) {
  log::Info("[WSMsgConnection] ConnectAsync - Waiting for the console's connection on port " + std::to_string(port));
  onPunch(PunchEventArgs{port, PunchConsoleAddress(url_)});
}

void WSMsgConnection::OnTransportClose(uint16_t code, std::string reason, const CloseCause& cause) {
  log::Info("[WSMsgConnection] OnClose - Code " + std::to_string(code) + ", reason: " + reason);
  onClose(CloseEventArgs{code, std::move(reason), cause});
}

void WSMsgConnection::OnTransportHeartbeat(std::chrono::steady_clock::duration roundTrip) {
  onHeartbeat(HeartbeatEventArgs{roundTrip, std::chrono::steady_clock::now()});
}

}  // namespace kx
