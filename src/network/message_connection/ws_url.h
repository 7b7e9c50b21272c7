// The parts of a "ws://" or "wss://" address that the connection dials, and
// the console address a punch announcement carries.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kx {

struct WsUrl {
  bool secure = false;   // "wss://"
  std::string host;      // without the brackets of an IPv6 literal
  uint16_t port = 0;     // 80 or 443 when the address names none
  bool explicitPort = false;
  std::string target;    // path and query, "/" at least

  // The value of the HTTP Host header: host, and ":port" when one was given.
  std::string HostHeader() const;
  // True when the host is a numeric IPv4 or IPv6 address rather than a name.
  bool HostIsAddress() const;

  // No value for anything that is not a ws/wss address with a host, and for
  // an address with spaces or control characters anywhere.
  static std::optional<WsUrl> Parse(std::string_view url);
};

// True when the text holds a space or a control byte: in an address they
// would end the request line or a header early.
bool HasControlOrSpace(std::string_view text);

// The console's address as announced with a punch: the first non-empty
// "/"-separated piece of the URL whose text before its first "." reads as an
// unsigned 32-bit number, kept whole (with its ":port"); empty when no piece
// qualifies, as for a host name.
std::string PunchConsoleAddress(std::string_view url);

}  // namespace kx
