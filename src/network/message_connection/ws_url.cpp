/*
 * Splits a WebSocket address into the parts needed to dial it and to write the upgrade request,
 * and picks a numeric console address out of a URL. Parse works from left to right, narrowing the
 * text from scheme to authority to port and target, and gives no value at the first part that does
 * not fit. HostHeader and HostIsAddress then work on the parsed fields, whose host has lost its
 * brackets.
 */
#include "network/message_connection/ws_url.h"

#include <boost/asio/ip/address.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <limits>

namespace kx {
namespace {

// Only the text is lowered, so the prefix must be passed in lower case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  return true;
}

// Plain decimal digits only; signs and spaces do not make a number here.
bool IsUInt32(std::string_view text) {
  // The largest 32-bit value has ten digits, so longer texts are refused and the 64-bit parse
  // cannot overflow. Ten digits can still be too many: 4294967296 falls to the last comparison.
  if (text.empty() || text.size() > 10) return false;
  if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
  uint64_t value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value <= std::numeric_limits<uint32_t>::max();
}

}  // namespace

bool HasControlOrSpace(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    // As a signed char, a byte of a UTF-8 sequence would be negative and pass for a control
    // character.
    const auto byte = static_cast<unsigned char>(c);
    return byte <= 0x20 || byte == 0x7F;
  });
}

std::optional<WsUrl> WsUrl::Parse(std::string_view url) {
  WsUrl result;
  std::string_view rest;
  if (StartsWithNoCase(url, "wss://")) {
    result.secure = true;
    rest = url.substr(6);
  } else if (StartsWithNoCase(url, "ws://")) {
    rest = url.substr(5);
  } else {
    return std::nullopt;
  }
  if (HasControlOrSpace(rest)) return std::nullopt;

  size_t authorityEnd = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, authorityEnd);
  std::string_view target = authorityEnd == std::string_view::npos ? std::string_view() : rest.substr(authorityEnd);
  if (authority.find('@') != std::string_view::npos) return std::nullopt;

  std::string_view portText;
  // An IPv6 literal has colons of its own, so its port is looked for only after the closing
  // bracket. Empty brackets leave an empty host, which is refused below.
  if (!authority.empty() && authority.front() == '[') {
    size_t close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    result.host = std::string(authority.substr(1, close - 1));
    std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return std::nullopt;
      portText = after.substr(1);
      result.explicitPort = true;
    }
  } else {
    // The first colon starts the port here, so an IPv6 literal without brackets ends with an empty
    // host or a port that does not parse, and is refused.
    size_t colon = authority.find(':');
    result.host = std::string(authority.substr(0, colon));
    if (colon != std::string_view::npos) {
      portText = authority.substr(colon + 1);
      result.explicitPort = true;
    }
  }
  if (result.host.empty()) return std::nullopt;

  if (result.explicitPort) {
    // Wider than a port, so that 70000 is seen as too large rather than wrapped. A bare "host:",
    // "80x" and port 0 are refused as well.
    unsigned value = 0;
    auto [end, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), value);
    if (portText.empty() || ec != std::errc() || end != portText.data() + portText.size() || value == 0 ||
        value > 65535)
      return std::nullopt;
    result.port = static_cast<uint16_t>(value);
  } else {
    result.port = result.secure ? 443 : 80;
  }

  // A fragment never goes on the wire.
  target = target.substr(0, target.find('#'));
  // The request line needs a path: "?x=1" becomes "/?x=1", and an empty target becomes "/".
  result.target = target.empty() || target.front() != '/' ? "/" + std::string(target) : std::string(target);
  return result;
}

std::string WsUrl::HostHeader() const {
  // Parse lets a colon into the host only from a bracketed literal, so a colon means that the
  // brackets must go back on. A port is repeated when it was written out, even if it is the
  // default.
  std::string text = host.find(':') != std::string::npos ? "[" + host + "]" : host;
  if (explicitPort) text += ":" + std::to_string(port);
  return text;
}

bool WsUrl::HostIsAddress() const {
  boost::system::error_code ec;
  boost::asio::ip::make_address(host, ec);
  return !ec;
}

std::string PunchConsoleAddress(std::string_view url) {
  size_t start = 0;
  while (start <= url.size()) {
    size_t end = url.find('/', start);
    if (end == std::string_view::npos) end = url.size();
    std::string_view piece = url.substr(start, end - start);
    // A piece starting "192." qualifies through "192", while "ws:" fails on its letters. The empty
    // piece between the two slashes of the scheme is skipped.
    if (!piece.empty() && IsUInt32(piece.substr(0, piece.find('.')))) return std::string(piece);
    start = end + 1;
  }
  return {};
}

}  // namespace kx
