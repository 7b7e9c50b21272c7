// The test phone's client over one transport, plain or TLS; each is built in
// its own source file (phone_client_plain.cpp, phone_client_tls.cpp).
#pragma once

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <deque>
#include <functional>

#include "phone_client.h"

namespace kx::console_emulator::test::client_detail {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using Ms = std::chrono::milliseconds;

// Chooses the layer below the WebSocket stream. Both choices end in a beast::tcp_stream, so
// get_lowest_layer gives the same type and the socket code serves either transport.
template <bool kTls>
struct StreamOf {
  using type = beast::tcp_stream;
};
template <>
struct StreamOf<true> {
  using type = beast::ssl_stream<beast::tcp_stream>;
};

// Nothing runs in the background: the io_context advances only while a call waits in RunUntil, or
// in the destructor. After the upgrade one read is kept pending, and its handler fills messages_
// or closed_ during whatever wait happens to be running.
template <bool kTls>
class Client final : public PhoneClient {
  using Stream = typename StreamOf<kTls>::type;

 public:
  explicit Client(const ClientOptions& options)
      : options_(options), ssl_(MakeSsl(options)), ws_(MakeStream()) {}

  ~Client() override {
    beast::error_code ignored;
    // Closing the socket aborts the pending read, whose handler uses this object. The short run
    // below lets that handler finish while the members still exist.
    beast::get_lowest_layer(ws_).socket().close(ignored);
    io_.restart();
    io_.run_for(Ms(200));
  }

  // Connects (or adopts `nativeSocket`) and runs the upgrade.
  void Open(uint16_t port, int nativeSocket) {
    auto& lowest = beast::get_lowest_layer(ws_);
    beast::error_code ec;
    if (nativeSocket >= 0) {
      // The adopted connection is already established, so only the TLS and WebSocket handshakes
      // remain.
      lowest.socket().assign(tcp::v4(), nativeSocket, ec);
      if (ec) return Fail("adopt: " + ec.message());
    } else {
      lowest.expires_after(options_.timeout);
      tcp::endpoint console(asio::ip::make_address("127.0.0.1"), port);
      if (!Await([&](auto done) { lowest.async_connect(console, done); }, &ec)) return Fail("connect: " + ec.message());
    }
    if constexpr (kTls) {
      lowest.expires_after(options_.timeout);
      if (!Await([&](auto done) { ws_.next_layer().async_handshake(asio::ssl::stream_base::client, done); }, &ec)) {
        return Fail("TLS: " + ec.message());
      }
    }
    // The WebSocket stream keeps its own time limits from here on; a deadline left on the TCP
    // stream would cut the connection later.
    lowest.expires_never();
    websocket::stream_base::timeout timeouts{};
    timeouts.handshake_timeout = options_.timeout;
    // With no idle limit and no automatic pings, a quiet connection stays open and the client
    // sends pings only through Ping().
    timeouts.idle_timeout = websocket::stream_base::none();
    timeouts.keep_alive_pings = false;
    ws_.set_option(timeouts);
    std::string offered;
    // Joins the names into one header value, so "a" and "b" become "a, b". An empty list leaves
    // the header out altogether.
    for (const std::string& p : options_.protocols) offered += (offered.empty() ? "" : ", ") + p;
    ws_.set_option(websocket::stream_base::decorator([offered](websocket::request_type& request) {
      if (!offered.empty()) request.set(http::field::sec_websocket_protocol, offered);
    }));
    // Beast calls this only while a read is in progress, which is why pongs depend on the read
    // that ArmRead keeps pending.
    ws_.control_callback([this](websocket::frame_type kind, beast::string_view) {
      if (kind == websocket::frame_type::pong) ++pongs_;
    });
    bool upgraded = Await([&](auto done) { ws_.async_handshake(response_, "127.0.0.1", options_.path, done); }, &ec);
    // Copied before the result is checked, so that a refused upgrade also hands over its status
    // and body.
    upgrade_.status = static_cast<int>(response_.result_int());
    upgrade_.subprotocol = std::string(response_[http::field::sec_websocket_protocol]);
    upgrade_.body = response_.body();
    if (!upgraded) return Fail("upgrade: " + ec.message());
    upgrade_.ok = true;
    ws_.text(true);
    // Only a successful upgrade gets here, so a client that failed to open has no read pending and
    // never reports closed.
    ArmRead();
  }

  const UpgradeResult& Upgrade() const override { return upgrade_; }

  bool SendText(const std::string& text) override { return Write(text, true); }
  bool SendBinary(const std::string& data) override { return Write(data, false); }

  // True means the ping was sent; the pong is awaited separately with WaitPongs.
  bool Ping() override {
    if (!Usable()) return false;
    beast::error_code ec;
    return Await([&](auto done) { ws_.async_ping({}, done); }, &ec);
  }

  // The count covers the whole connection: after two pings, wait for 2, not for 1 again.
  bool WaitPongs(int count, Ms timeout) override {
    return RunUntil([&] { return pongs_ >= count; }, timeout);
  }
  int Pongs() const override { return pongs_; }

  std::optional<std::string> NextMessage(Ms timeout) override {
    // A close ends the wait early, yet messages queued before it are still handed out first.
    RunUntil([&] { return !messages_.empty() || closed_.closed; }, timeout);
    if (messages_.empty()) return std::nullopt;
    std::string text = std::move(messages_.front());
    messages_.pop_front();
    return text;
  }

  bool WaitClosed(Ms timeout) override {
    return RunUntil([&] { return closed_.closed; }, timeout);
  }
  const CloseSeen& Closed() const override { return closed_; }

  void Close(uint16_t code, const std::string& reason) override {
    if (!Usable()) return;
    beast::error_code ec;
    websocket::close_reason why(static_cast<websocket::close_code>(code), reason);
    if (Await([&](auto done) { ws_.async_close(why, done); }, &ec)) {
      // The close and the pending read finish separately, so this waits until the read handler has
      // filled closed_.
      RunUntil([&] { return closed_.closed; }, options_.timeout);
    }
  }

  // Skips the Usable check, so it also works after a time-out. The pending read then fails and
  // records the end.
  void Drop() override {
    beast::error_code ignored;
    beast::get_lowest_layer(ws_).socket().shutdown(tcp::socket::shutdown_both, ignored);
    beast::get_lowest_layer(ws_).socket().close(ignored);
    RunUntil([&] { return closed_.closed; }, Ms(500));
  }

 private:
  static std::unique_ptr<asio::ssl::context> MakeSsl(const ClientOptions& options) {
    // The plain client has no context, and only the TLS branch of MakeStream dereferences it.
    if (!kTls) return nullptr;
    auto ssl = std::make_unique<asio::ssl::context>(asio::ssl::context::tls_client);
    beast::error_code ec;
    // No system roots are loaded, so this certificate is the sole trust anchor.
    ssl->add_certificate_authority(asio::buffer(options.pinnedCertificatePem), ec);
    EXPECT_FALSE(ec) << "pinned certificate: " << ec.message();
    ssl->set_verify_mode(asio::ssl::verify_peer);
    return ssl;
  }

  websocket::stream<Stream> MakeStream() {
    if constexpr (kTls) {
      return websocket::stream<Stream>(io_, *ssl_);
    } else {
      return websocket::stream<Stream>(io_);
    }
  }

  void Fail(std::string error) {
    upgrade_.ok = false;
    upgrade_.error = std::move(error);
  }

  void ArmRead() {
    ws_.async_read(buffer_, [this](beast::error_code ec, size_t) {
      if (ec) {
        closed_.closed = true;
        // A close frame that came before a failing teardown still counts.
        closed_.code = static_cast<int>(ws_.reason().code);
        closed_.reason = std::string(ws_.reason().reason.data(), ws_.reason().reason.size());
        // A proper close handshake ends the read with error::closed and leaves the error text
        // empty.
        if (ec != websocket::error::closed) closed_.error = ec.message();
        return;
      }
      messages_.push_back(beast::buffers_to_string(buffer_.data()));
      // async_read appends to the buffer, so without this the next message would start with the
      // previous one.
      buffer_.consume(buffer_.size());
      ArmRead();
    });
  }

  // Text or binary is a setting of the stream, not of the single write, so it is set before each
  // write and put back to text afterwards.
  bool Write(const std::string& data, bool text) {
    if (!Usable()) return false;
    ws_.text(text);
    // The bytes stay alive with the operation, even one given up on.
    auto bytes = std::make_shared<std::string>(data);
    beast::error_code ec;
    bool sent = Await([&](auto done) {
      ws_.async_write(asio::buffer(*bytes), [bytes, done](beast::error_code e, size_t) { done(e); });
    }, &ec);
    ws_.text(true);
    return sent;
  }

  bool Usable() const { return upgrade_.ok && !closed_.closed && !broken_; }

  // Starts one operation with a completion handler from `start` and runs
  // until it completes. The handler holds its own state, so an operation
  // that outlives the wait (the socket is closed to end it) writes into
  // nothing that is gone. False on an error or time-out.
  template <class Start>
  bool Await(Start start, beast::error_code* ec) {
    struct State {
      bool done = false;
      beast::error_code ec;
    };
    auto state = std::make_shared<State>();
    // Takes and drops further handler arguments, so one handler fits different operations.
    start([state](beast::error_code e, auto&&...) {
      state->ec = e;
      state->done = true;
    });
    if (!RunUntil([&] { return state->done; }, options_.timeout)) {
      // Stays set for good: Usable then refuses further sends, pings and closes on this client.
      broken_ = true;
      beast::error_code ignored;
      beast::get_lowest_layer(ws_).socket().close(ignored);
      // Closing the socket cancels the operation; this gives its handler up to a second to run.
      // The result is a time-out either way.
      RunUntil([&] { return state->done; }, Ms(1000));
      *ec = asio::error::timed_out;
      return false;
    }
    *ec = state->ec;
    return !state->ec;
  }

  bool RunUntil(const std::function<bool()>& done, Ms timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
      auto now = std::chrono::steady_clock::now();
      if (now >= deadline) return false;
      // An io_context that has run out of work stays stopped, and later runs would return at once
      // without this.
      io_.restart();
      // The cast drops fractions: 0.4 ms left would become 0, so one millisecond is added to keep
      // the wait from being empty.
      io_.run_one_for(std::chrono::duration_cast<Ms>(deadline - now) + Ms(1));
    }
    return true;
  }

  ClientOptions options_;
  // The order of these members matters: the stream is built from io_ and ssl_, and must be
  // destroyed before them.
  asio::io_context io_;
  std::unique_ptr<asio::ssl::context> ssl_;
  websocket::stream<Stream> ws_;
  beast::flat_buffer buffer_;
  websocket::response_type response_;
  UpgradeResult upgrade_;
  CloseSeen closed_;
  bool broken_ = false;  // an operation timed out and the socket was closed
  std::deque<std::string> messages_;
  int pongs_ = 0;
};

}  // namespace kx::console_emulator::test::client_detail
