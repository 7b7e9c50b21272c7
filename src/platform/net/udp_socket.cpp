/*
 * Opens and binds an IPv4 UDP socket. One error code runs through all the steps: each is skipped
 * once an earlier one has failed, so the first failure is the one reported.
 */
#include "platform/net/udp_socket.h"

#include <sys/socket.h>

#include <cerrno>

namespace kx::net {

namespace asio = boost::asio;
using udp = asio::ip::udp;

std::unique_ptr<udp::socket> OpenUdpSocket(asio::io_context& io, const std::string& address, uint16_t port,
                                           const UdpSocketOptions& options, std::string* error) {
  boost::system::error_code ec;
  asio::ip::address_v4 bindAddress = asio::ip::make_address_v4(address, ec);
  if (ec) {
    if (error) *error = "not an IPv4 address: \"" + address + "\"";
    return nullptr;
  }
  auto socket = std::make_unique<udp::socket>(io);
  socket->open(udp::v4(), ec);
  // The options come before bind, because address and port reuse are judged when the port is
  // claimed.
  if (!ec && options.broadcast) socket->set_option(asio::socket_base::broadcast(true), ec);
  if (!ec && options.reuseAddress) socket->set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec && options.reuseAddress) {
    int on = 1;
    // Asio has no ready-made option for SO_REUSEPORT, so it is set on the native handle.
    if (::setsockopt(socket->native_handle(), SOL_SOCKET, SO_REUSEPORT, &on, sizeof on) != 0) {
      ec.assign(errno, boost::system::system_category());
    }
  }
  if (!ec) socket->bind(udp::endpoint(bindAddress, port), ec);
  if (ec) {
    if (error) *error = ec.message();
    boost::system::error_code ignored;
    socket->close(ignored);
    return nullptr;
  }
  return socket;
}

}  // namespace kx::net
