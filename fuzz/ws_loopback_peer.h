// Runs one WebSocket transport against a scripted peer over a real loopback
// connection, all on one thread: the peer reads the upgrade request, sends
// the given bytes, then half-closes. The transport must end with exactly one
// close, whatever the bytes.
#pragma once

#include <boost/asio/buffer.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/write.hpp>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "network/message_connection/ws_transport.h"
#include "ws_accept_answer.h"

namespace kx::fuzzing {

class CountingListener final : public TransportListener {
 public:
  explicit CountingListener(boost::asio::io_context& io) : io_(io) {}
  void OnTransportOpen() override {
    if (closes > 0) std::abort();
    ++opens;
  }
  void OnTransportMessage(std::string text) override {
    if (closes > 0 || opens == 0) std::abort();
    bytes += text.size();
  }
  void OnTransportPunch(uint16_t) override { std::abort(); }
  void OnTransportClose(uint16_t, std::string, const CloseCause&) override {
    if (++closes > 1) std::abort();
    io_.stop();
  }
  int opens = 0;
  int closes = 0;
  size_t bytes = 0;

 private:
  boost::asio::io_context& io_;
};

inline void RunAgainstPeer(const std::string& peerBytes, bool prefixUpgrade) {
  namespace asio = boost::asio;
  using tcp = asio::ip::tcp;
  asio::io_context io;
  tcp::acceptor acceptor(io, {asio::ip::make_address("127.0.0.1"), 0});
  CountingListener listener(io);
  TransportOptions options;
  options.url = *WsUrl::Parse("ws://127.0.0.1:" + std::to_string(acceptor.local_endpoint().port()) + "/smartphone");
  options.protocols = {"kx"};
  options.settings.waitTime = std::chrono::milliseconds(200);
  options.settings.heartbeatPeriod = std::chrono::seconds(60);
  options.settings.maxMessageBytes = 64 * 1024;
  auto transport = WsTransport::Create(io, options, &listener);

  tcp::socket peer(io);
  asio::streambuf head;
  std::string reply;
  acceptor.async_accept(peer, [&](boost::system::error_code ec) {
    if (ec) return;
    asio::async_read_until(peer, head, "\r\n\r\n", [&](boost::system::error_code ec, size_t) {
      if (ec) return;
      std::string request(asio::buffers_begin(head.data()), asio::buffers_end(head.data()));
      reply = (prefixUpgrade ? AcceptAnswerFor(request) : std::string()) + peerBytes;
      asio::async_write(peer, asio::buffer(reply), [&](boost::system::error_code ec, size_t) {
        if (ec) return;
        boost::system::error_code ignored;
        peer.shutdown(tcp::socket::shutdown_send, ignored);
      });
    });
  });
  transport->Start();
  io.run_for(std::chrono::seconds(5));
  if (listener.closes != 1) {
    // Nothing the peer sends may leave the connection hanging: it ends
    // within the close wait at the latest.
    std::abort();
  }
  transport->Detach();
}

}  // namespace kx::fuzzing
