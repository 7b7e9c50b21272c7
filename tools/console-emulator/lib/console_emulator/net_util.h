// Address helpers shared by the servers, the punch dialer and the flag parser.
// The emulator talks to loopback only, so every address passes through here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/ip/address.hpp>

namespace kx::console_emulator {

// A numeric loopback address (127.0.0.0/8 or ::1); "localhost" reads as
// 127.0.0.1. Anything else gives no value.
std::optional<boost::asio::ip::address> LoopbackAddress(std::string_view text);

struct HostPort {
  std::string host;
  uint16_t port = 0;
};

// "host:port" or "[v6]:port"; the port must be 1..65535.
std::optional<HostPort> ParseHostPort(std::string_view text);

// The address as it goes into a URL: v6 in brackets.
std::string UrlHost(const boost::asio::ip::address& address);

}  // namespace kx::console_emulator
