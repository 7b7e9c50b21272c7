/*
 * Turns address text into values the rest of the emulator can use, and an address back into URL
 * text. Both parsers report bad input by returning no value, so callers must test the result.
 * Splitting host from port does not check that the host is loopback; that takes a separate call
 * with the host.
 */
#include "console_emulator/net_util.h"

#include <charconv>

namespace kx::console_emulator {

namespace ip = boost::asio::ip;

std::optional<ip::address> LoopbackAddress(std::string_view text) {
  if (text == "localhost") return ip::make_address_v4("127.0.0.1");
  boost::system::error_code ec;
  // The error_code overload makes bad text an empty result instead of an exception.
  ip::address address = ip::make_address(std::string(text), ec);
  if (ec || !address.is_loopback()) return std::nullopt;
  return address;
}

std::optional<HostPort> ParseHostPort(std::string_view text) {
  HostPort result;
  std::string_view portText;
  if (!text.empty() && text.front() == '[') {
    size_t close = text.find(']');
    // For "[::1]:80" the bracket closes at 4, so the host is "::1" and the port text starts at 6.
    if (close == std::string_view::npos || close + 1 >= text.size() || text[close + 1] != ':') return std::nullopt;
    result.host = std::string(text.substr(1, close - 1));
    portText = text.substr(close + 2);
  } else {
    size_t colon = text.rfind(':');
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    result.host = std::string(text.substr(0, colon));
    if (result.host.find(':') != std::string::npos) return std::nullopt;  // bare v6 needs brackets
    portText = text.substr(colon + 1);
  }
  unsigned value = 0;
  auto [end, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), value);
  // Requiring the parse to reach the end rejects "80x"; empty port text already fails in
  // from_chars.
  if (ec != std::errc() || end != portText.data() + portText.size() || value == 0 || value > 65535) {
    return std::nullopt;
  }
  result.port = static_cast<uint16_t>(value);
  return result;
}

std::string UrlHost(const ip::address& address) {
  if (address.is_v6()) return "[" + address.to_string() + "]";
  return address.to_string();
}

}  // namespace kx::console_emulator
