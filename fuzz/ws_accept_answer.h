// The 101 answer a WebSocket server gives to a client's upgrade request.
#pragma once

#include <boost/beast/websocket/detail/hybi13.hpp>

#include <strings.h>

#include <string>

namespace kx::fuzzing {

// Walks the request line by line, matching the header name without regard to case. If the key
// header appears twice the last one wins, and without one the accept value is computed from an
// empty key.
inline std::string AcceptAnswerFor(const std::string& request) {
  const std::string name = "sec-websocket-key:";
  std::string key;
  size_t at = 0;
  while (at < request.size()) {
    size_t end = request.find("\r\n", at);
    if (end == std::string::npos) end = request.size();
    std::string line = request.substr(at, end - at);
    if (line.size() > name.size() && strncasecmp(line.c_str(), name.c_str(), name.size()) == 0) {
      key = line.substr(name.size());
      // A value of spaces alone makes the search return npos, which erases the whole key.
      key.erase(0, key.find_first_not_of(' '));
    }
    at = end + 2;
  }
  boost::beast::websocket::detail::sec_ws_accept_type accept;
  boost::beast::websocket::detail::make_sec_ws_accept(accept, key);
  return "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: " +
         std::string(accept.data(), accept.size()) + "\r\nSec-WebSocket-Protocol: kx\r\n\r\n";
}

}  // namespace kx::fuzzing
