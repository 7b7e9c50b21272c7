/*
 * Decides whether a text is a plain base URL and returns the reason when it is not. It strips the
 * scheme and one optional slash, rejects user information and paths, then splits host from port.
 * Bracketed and unbracketed hosts take separate branches, because an IPv6 address contains colons
 * that would otherwise look like the port separator.
 */
#include "network/console/pairing_url.h"

#include <boost/asio/ip/address.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>

#include "network/message_connection/ws_url.h"

namespace kx {
namespace {

// The cast is required: std::isalnum is undefined for negative values, which a plain char above
// 127 may have.
bool IsNameCharacter(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '.' || c == '_';
}

std::optional<std::string> PortProblem(std::string_view port) {
  if (port.empty()) return "an empty port";
  // The five-digit limit caps the value at 99999, so the conversion below cannot overflow and its
  // result needs no check. Leading zeros count towards the limit: "00080" is port 80, "000080" is
  // refused.
  if (!std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }) || port.size() > 5)
    return "a port that is not a number from 1 to 65535";
  unsigned value = 0;
  std::from_chars(port.data(), port.data() + port.size(), value);
  if (value < 1 || value > 65535) return "a port that is not a number from 1 to 65535";
  return std::nullopt;
}

}  // namespace

std::optional<std::string> PairingUrlProblem(std::string_view url) {
  if (HasControlOrSpace(url)) return "control characters or spaces";
  std::string_view rest;
  if (url.starts_with("http://"))
    rest = url.substr(7);
  else if (url.starts_with("https://"))
    rest = url.substr(8);
  else
    return "not an http:// or https:// address";
  // Just one slash is dropped. A second one stays and is caught below as something after the host.
  if (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
  if (rest.find('@') != std::string_view::npos) return "user information before the host";
  if (rest.find_first_of("/?#\\") != std::string_view::npos) return "something after the host and port";

  std::string_view port;
  // Kept apart from the port text so that "tv:" is reported as an empty port while "tv" is
  // accepted without one.
  bool hasPort = false;
  if (!rest.empty() && rest.front() == '[') {
    const size_t close = rest.find(']');
    if (close == std::string_view::npos) return "an unclosed IPv6 address";
    boost::system::error_code ec;
    // The error_code overload reports bad text through ec instead of throwing. Empty brackets fail
    // here as well.
    const auto address = boost::asio::ip::make_address(std::string(rest.substr(1, close - 1)), ec);
    if (ec || !address.is_v6()) return "a bracketed host that is not an IPv6 address";
    std::string_view after = rest.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return "something after the host and port";
      port = after.substr(1);
      hasPort = true;
    }
  } else {
    // Splits at the first colon, so an unbracketed "a::b" yields host "a" and port ":b", which
    // PortProblem refuses. Without a colon, substr takes the whole rest as the host.
    const size_t colon = rest.find(':');
    std::string_view host = rest.substr(0, colon);
    if (host.empty()) return "no host";
    if (!std::all_of(host.begin(), host.end(), IsNameCharacter)) return "a host that is not a name or an address";
    if (colon != std::string_view::npos) {
      port = rest.substr(colon + 1);
      hasPort = true;
    }
  }
  if (hasPort) return PortProblem(port);
  return std::nullopt;
}

}  // namespace kx
