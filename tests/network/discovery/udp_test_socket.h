// A plain loopback UDP socket for the tests: the other phone, a console
// that answers with whatever the test says, or a holder of a port.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "testing/test_ports.h"

namespace kx::testing {

struct Datagram {
  std::string bytes;
  std::string fromAddress;
  uint16_t fromPort = 0;
};

class UdpTestSocket {
 public:
  // Bound to `address`:`port` (0: system-chosen); `reuse` shares the port.
  explicit UdpTestSocket(const std::string& address = "127.0.0.1", uint16_t port = 0, bool reuse = false) {
    fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
    int on = 1;
    if (reuse) {
      ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
      ::setsockopt(fd_, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on);
    }
    sockaddr_in local = Address(address, port);
    bound_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0;
  }
  ~UdpTestSocket() {
    if (fd_ >= 0) ::close(fd_);
  }
  UdpTestSocket(const UdpTestSocket&) = delete;
  UdpTestSocket& operator=(const UdpTestSocket&) = delete;

  bool bound() const { return bound_; }
  uint16_t port() const {
    sockaddr_in local{};
    socklen_t length = sizeof local;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&local), &length);
    return ntohs(local.sin_port);
  }

  bool SendTo(const std::string& address, uint16_t port, std::string_view bytes) const {
    sockaddr_in target = Address(address, port);
    return ::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&target), sizeof target) ==
           static_cast<ssize_t>(bytes.size());
  }

  // The next datagram within `timeoutMs`, or none.
  std::optional<Datagram> Receive(int timeoutMs) const {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0) return std::nullopt;
    char buffer[65536];
    sockaddr_in from{};
    socklen_t length = sizeof from;
    ssize_t n = ::recvfrom(fd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
    if (n < 0) return std::nullopt;
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
    return Datagram{std::string(buffer, static_cast<size_t>(n)), text, ntohs(from.sin_port)};
  }

 private:
  static sockaddr_in Address(const std::string& address, uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    ::inet_pton(AF_INET, address.c_str(), &a.sin_addr);
    return a;
  }

  int fd_ = -1;
  bool bound_ = false;
};

// A loopback port for a socket whose port must be known before another
// side starts (the phone's answer port).
inline uint16_t FreeUdpPort() { return ReserveLoopbackPort(SOCK_DGRAM); }

}  // namespace kx::testing
