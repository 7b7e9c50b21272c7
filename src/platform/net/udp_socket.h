// Opening the UDP sockets of discovery: an IPv4 socket bound to an address
// and port, with the broadcast and address-reuse options it needs.
#pragma once

#include <boost/asio/ip/udp.hpp>

#include <cstdint>
#include <memory>
#include <string>

namespace kx::net {

struct UdpSocketOptions {
  // Sending to a broadcast address.
  bool broadcast = false;
  // SO_REUSEADDR and SO_REUSEPORT, so that other programs (and other
  // consoles on one host) may bind the same port.
  bool reuseAddress = false;
};

// A socket bound to `address`:`port` (port 0: system-chosen), or null with
// `error` set to a readable reason.
std::unique_ptr<boost::asio::ip::udp::socket> OpenUdpSocket(boost::asio::io_context& io, const std::string& address,
                                                            uint16_t port, const UdpSocketOptions& options,
                                                            std::string* error);

}  // namespace kx::net
