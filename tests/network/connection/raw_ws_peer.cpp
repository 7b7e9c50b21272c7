/*
 * Serves a single client on a thread of its own. The constructor opens the listener and starts
 * Run, which collects the request head, sends the answer and records what follows until either
 * side hangs up. Run publishes its progress in observed_ under the mutex, where Snapshot and
 * WaitDone read it, and stop_ lets the destructor end the thread at any wait. FirstCloseCode tells
 * Run when the client has sent its close status.
 */
#include "network/connection/raw_ws_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/beast/websocket/detail/hybi13.hpp>

#include <cstring>

namespace kx::testing {

RawWsPeer::RawWsPeer(std::function<std::string(const std::string&)> answer, bool closeAfterClientClose)
    : closeAfterClientClose_(closeAfterClientClose) {
  listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::listen(listener_, 1);
  // The bind asked for port zero, which lets the system pick a free port, so the chosen one is
  // read back here.
  socklen_t length = sizeof address;
  ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  // Started last, since Run uses the listener. A client that connects earlier waits in the listen
  // queue.
  thread_ = std::thread([this, answer = std::move(answer)]() mutable { Run(std::move(answer)); });
}

RawWsPeer::~RawWsPeer() {
  stop_.store(true);
  // Joined before the listener is closed, so the thread never polls a descriptor that is already
  // gone.
  thread_.join();
  ::close(listener_);
}

RawWsPeer::Observed RawWsPeer::Snapshot() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return observed_;
}

bool RawWsPeer::WaitDone(std::chrono::milliseconds limit) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, limit, [&] { return observed_.done; });
}

void RawWsPeer::Run(std::function<std::string(const std::string&)> answer) {
  auto update = [&](const std::function<void(Observed&)>& change) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      change(observed_);
    }
    changed_.notify_all();
  };
  // Polls in short steps so that the destructor never waits long.
  auto wait = [&](int fd) {
    pollfd p{fd, POLLIN, 0};
    while (!stop_.load()) {
      // A hang-up or error also counts as ready, and the recv that follows then reports it.
      if (::poll(&p, 1, 20) > 0) return true;
    }
    return false;
  };
  // Even with no client, done is set so that a waiting WaitDone wakes up.
  if (!wait(listener_)) return update([](Observed& o) { o.done = true; });
  int client = ::accept(listener_, nullptr, nullptr);
  update([](Observed& o) { o.connected = true; });
  std::string head;
  char buffer[4096];
  // The head can arrive in several pieces, so the search runs over all that has been gathered.
  while (head.find("\r\n\r\n") == std::string::npos && wait(client)) {
    ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    head.append(buffer, static_cast<size_t>(n));
  }
  std::string rest;
  if (size_t end = head.find("\r\n\r\n"); end != std::string::npos) {
    // One read may carry bytes beyond the blank line. They move to the received part, and the four
    // bytes of the blank line stay with the head.
    rest = head.substr(end + 4);
    head.resize(end + 4);
  }
  update([&](Observed& o) {
    o.request = head;
    o.received = rest;
  });
  // Called on the peer's thread without the lock, and with a partial head if the client stopped
  // early.
  const std::string reply = answer(head);
  ::send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
  while (wait(client)) {
    ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    bool closed = false;
    update([&](Observed& o) {
      o.received.append(buffer, static_cast<size_t>(n));
      // Scans from the first byte after the head each time, because a frame may be split between
      // reads.
      closed = FirstCloseCode(o.received).has_value();
    });
    // Like most servers, it hangs up once the client has said goodbye.
    if (closed && closeAfterClientClose_) break;
  }
  ::close(client);
  update([](Observed& o) { o.done = true; });
}

std::string RawWsPeer::Upgrade(const std::string& request, const std::string& protocol) {
  const std::string name = "Sec-WebSocket-Key:";
  std::string key;
  for (size_t at = 0; at < request.size();) {
    size_t end = request.find("\r\n", at);
    std::string line = request.substr(at, end - at);
    // HTTP header names ignore case.
    if (strncasecmp(line.c_str(), name.c_str(), name.size()) == 0) {
      key = line.substr(name.size());
      key.erase(0, key.find_first_not_of(' '));
    }
    if (end == std::string::npos) break;
    at = end + 2;
  }
  boost::beast::websocket::detail::sec_ws_accept_type accept;
  boost::beast::websocket::detail::make_sec_ws_accept(accept, key);
  std::string reply = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n";
  reply += "Sec-WebSocket-Accept: " + std::string(accept.data(), accept.size()) + "\r\n";
  if (!protocol.empty()) reply += "Sec-WebSocket-Protocol: " + protocol + "\r\n";
  // The blank line ends the head, so a test can append frames directly after it.
  return reply + "\r\n";
}

// Walks the frames from the start. An empty result also covers a frame that has not fully arrived,
// so the caller can retry with more bytes.
std::optional<uint16_t> RawWsPeer::FirstCloseCode(const std::string& bytes) {
  size_t at = 0;
  while (at + 2 <= bytes.size()) {
    const auto b0 = static_cast<unsigned char>(bytes[at]);
    const auto b1 = static_cast<unsigned char>(bytes[at + 1]);
    size_t length = b1 & 0x7F;
    size_t header = 2;
    if (length == 126) {
      if (at + 4 > bytes.size()) return std::nullopt;
      // The real length follows in two bytes, high byte first: 0x01 0x00 gives 256.
      length = (static_cast<unsigned char>(bytes[at + 2]) << 8) | static_cast<unsigned char>(bytes[at + 3]);
      header = 4;
    } else if (length == 127) {
      return std::nullopt;  // nothing this long comes from the phone here
    }
    const bool masked = (b1 & 0x80) != 0;
    const size_t maskAt = at + header;
    // A masked frame has four key bytes before its payload. With a two-byte payload the header
    // ends at 2, the payload starts at 6 and the frame takes 8 bytes.
    const size_t payloadAt = maskAt + (masked ? 4 : 0);
    if (payloadAt + length > bytes.size()) return std::nullopt;
    if ((b0 & 0x0F) == 0x8) {
      if (length < 2) return std::nullopt;
      auto byte = [&](size_t i) {
        auto value = static_cast<unsigned char>(bytes[payloadAt + i]);
        // Unmasking XORs each payload byte with the key byte at its index modulo four.
        return masked ? static_cast<unsigned char>(value ^ static_cast<unsigned char>(bytes[maskAt + i % 4])) : value;
      };
      // The status is big-endian: 0x03 0xE8 gives 1000.
      return static_cast<uint16_t>((byte(0) << 8) | byte(1));
    }
    at = payloadAt + length;
  }
  return std::nullopt;
}

}  // namespace kx::testing
