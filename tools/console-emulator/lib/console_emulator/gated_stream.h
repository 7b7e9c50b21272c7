// The byte stream under a phone's WebSocket: TCP, or TLS over it, chosen at
// run time so that the session is built once for both; and a gate that can
// hold reads back. The WebSocket answers pings while it reads, so a console
// that "stops answering pings" must stop reading: while the gate is held, a
// read waits here instead of reaching the socket, and writes still go out.
// Releasing the gate lets the waiting read through, so nothing the phone sent
// is lost.
#pragma once

#include <boost/asio/compose.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/core/role.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <boost/beast/websocket/teardown.hpp>

#include <memory>
#include <optional>
#include <utility>

namespace kx::console_emulator {

class GatedStream {
 public:
  using TlsStream = boost::asio::ssl::stream<boost::beast::tcp_stream&>;
  using executor_type = boost::beast::tcp_stream::executor_type;

  // TLS (server side, once Handshake-d) when `tls` is given.
  GatedStream(boost::asio::ip::tcp::socket socket, boost::asio::ssl::context* tls)
      : tcp_(std::move(socket)), gate_(tcp_.get_executor()) {
    if (tls) tls_.emplace(tcp_, *tls);
  }
  GatedStream(GatedStream&&) = delete;

  executor_type get_executor() noexcept { return tcp_.get_executor(); }
  // The lowest layer, for the socket and its time limits.
  boost::beast::tcp_stream& next_layer() noexcept { return tcp_; }
  bool IsTls() const { return tls_.has_value(); }
  TlsStream& Tls() { return *tls_; }

  void Hold() {
    held_ = true;
    gate_.expires_at(boost::asio::steady_timer::time_point::max());
  }
  void Release() {
    held_ = false;
    gate_.cancel();
  }
  bool Held() const { return held_; }

  template <class MutableBufferSequence, class ReadToken>
  auto async_read_some(const MutableBufferSequence& buffers, ReadToken&& token) {
    return boost::asio::async_compose<ReadToken, void(boost::beast::error_code, std::size_t)>(
        ReadOp<MutableBufferSequence>{this, buffers}, token, tcp_);
  }

  template <class ConstBufferSequence, class WriteToken>
  auto async_write_some(const ConstBufferSequence& buffers, WriteToken&& token) {
    return boost::asio::async_compose<WriteToken, void(boost::beast::error_code, std::size_t)>(
        WriteOp<ConstBufferSequence>{this, buffers}, token, tcp_);
  }

 private:
  // A read waits at the gate before it reaches the socket, and again before
  // it hands over what it got: a read already under way when the gate closes
  // must not deliver a ping either.
  template <class MutableBufferSequence>
  struct ReadOp {
    enum class Phase { Start, Reading, Delivering };
    GatedStream* stream;
    MutableBufferSequence buffers;
    Phase phase = Phase::Start;
    boost::beast::error_code result{};
    std::size_t transferred = 0;

    template <class Self>
    void operator()(Self& self, boost::beast::error_code ec = {}, std::size_t bytes = 0) {
      switch (phase) {
        case Phase::Start:
          // First call, or woken by Release (operation_aborted): look again.
          if (stream->held_) {
            stream->gate_.async_wait(std::move(self));
            return;
          }
          phase = Phase::Reading;
          if (stream->tls_) {
            stream->tls_->async_read_some(buffers, std::move(self));
          } else {
            stream->tcp_.async_read_some(buffers, std::move(self));
          }
          return;
        case Phase::Reading:
          result = ec;
          transferred = bytes;
          phase = Phase::Delivering;
          [[fallthrough]];
        case Phase::Delivering:
          if (stream->held_) {
            stream->gate_.async_wait(std::move(self));
            return;
          }
          self.complete(result, transferred);
          return;
      }
    }
  };

  template <class ConstBufferSequence>
  struct WriteOp {
    GatedStream* stream;
    ConstBufferSequence buffers;
    bool started = false;

    template <class Self>
    void operator()(Self& self, boost::beast::error_code ec = {}, std::size_t bytes = 0) {
      if (started) {
        self.complete(ec, bytes);
        return;
      }
      started = true;
      if (stream->tls_) {
        stream->tls_->async_write_some(buffers, std::move(self));
      } else {
        stream->tcp_.async_write_some(buffers, std::move(self));
      }
    }
  };

  boost::beast::tcp_stream tcp_;
  std::optional<TlsStream> tls_;
  boost::asio::steady_timer gate_;
  bool held_ = false;
};

// The WebSocket closes the layers below through these: the TLS shutdown
// first when there is one, then TCP.
inline void teardown(boost::beast::role_type role, GatedStream& stream, boost::beast::error_code& ec) {
  using boost::beast::websocket::teardown;
  if (stream.IsTls()) {
    teardown(role, stream.Tls(), ec);
  } else {
    teardown(role, stream.next_layer(), ec);
  }
}

template <class TeardownHandler>
void async_teardown(boost::beast::role_type role, GatedStream& stream, TeardownHandler&& handler) {
  using boost::beast::websocket::async_teardown;
  if (stream.IsTls()) {
    async_teardown(role, stream.Tls(), std::forward<TeardownHandler>(handler));
  } else {
    async_teardown(role, stream.next_layer(), std::forward<TeardownHandler>(handler));
  }
}

}  // namespace kx::console_emulator
