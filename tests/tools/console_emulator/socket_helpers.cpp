/*
 * Opens, accepts and reads IPv4 sockets for tests, with an Fd owning each descriptor so that an
 * early return also closes it. Failure comes back as a value: an empty Fd, false, or no string.
 * Every wait for input goes through Readable, a poll limited in milliseconds, before the accept or
 * receive that could otherwise block.
 */
#include "socket_helpers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace kx::console_emulator::test {

namespace {

sockaddr_in Loopback(const std::string& host, uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  inet_pton(AF_INET, host.c_str(), &address.sin_addr);
  return address;
}

// Binding to port 0 lets the system choose, so the number has to be read back from the bound
// socket. The result is in host byte order.
uint16_t LocalPort(int fd) {
  sockaddr_in address{};
  socklen_t size = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  return ntohs(address.sin_port);
}

bool Readable(int fd, int timeoutMs) {
  pollfd p{fd, POLLIN, 0};
  // A hang-up or socket error counts as readable too, so the caller's next accept or recv reports
  // it instead of the wait running out.
  return ::poll(&p, 1, timeoutMs) > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR));
}

}  // namespace

Fd::~Fd() {
  if (fd_ >= 0) ::close(fd_);
}

Fd& Fd::operator=(Fd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    // Release leaves the other Fd at -1, so the descriptor has one owner and is closed once.
    fd_ = other.Release();
  }
  return *this;
}

Fd ListenLoopback(uint16_t* port) {
  Fd fd(::socket(AF_INET, SOCK_STREAM, 0));
  sockaddr_in address = Loopback("127.0.0.1", 0);
  if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd.get(), 8) != 0) {
    return Fd();
  }
  *port = LocalPort(fd.get());
  return fd;
}

Fd AcceptWithin(const Fd& listener, int timeoutMs) {
  if (!Readable(listener.get(), timeoutMs)) return Fd();
  return Fd(::accept(listener.get(), nullptr, nullptr));
}

std::optional<std::string> ExchangeLine(uint16_t port, const std::string& text, int timeoutMs) {
  Fd fd(::socket(AF_INET, SOCK_STREAM, 0));
  sockaddr_in address = Loopback("127.0.0.1", port);
  if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return std::nullopt;
  if (::send(fd.get(), text.data(), text.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(text.size())) {
    return std::nullopt;
  }
  std::string line;
  // One deadline covers the whole line, not each byte: with 10000 ms allowed and 4000 used on the
  // first byte, 6000 remain for the rest.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (line.empty() || line.back() != '\n') {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !Readable(fd.get(), static_cast<int>(left.count()))) return std::nullopt;
    char c;
    // Single-byte reads stop exactly at the newline. A close before it makes recv return 0, and
    // the partial line is dropped.
    if (::recv(fd.get(), &c, 1, 0) != 1) return std::nullopt;
    line += c;
  }
  return line;
}

Fd UdpLoopback(uint16_t* port) {
  Fd fd(::socket(AF_INET, SOCK_DGRAM, 0));
  // *port is read before it is written, so the caller must set it, to 0 for a system-chosen port.
  sockaddr_in address = Loopback("127.0.0.1", *port);
  if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return Fd();
  *port = LocalPort(fd.get());
  return fd;
}

bool SendDatagram(const Fd& socket, const std::string& host, uint16_t port, const std::string& payload) {
  sockaddr_in address = Loopback(host, port);
  return ::sendto(socket.get(), payload.data(), payload.size(), 0, reinterpret_cast<sockaddr*>(&address),
                  sizeof address) == static_cast<ssize_t>(payload.size());
}

std::optional<std::string> ReceiveDatagram(const Fd& socket, int timeoutMs, std::string* from) {
  if (!Readable(socket.get(), timeoutMs)) return std::nullopt;
  char buffer[65536];
  sockaddr_in sender{};
  socklen_t size = sizeof sender;
  ssize_t n = ::recvfrom(socket.get(), buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&sender), &size);
  // Only a negative count is a failure; an empty datagram gives an empty string, not nullopt.
  if (n < 0) return std::nullopt;
  if (from) {
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &sender.sin_addr, text, sizeof text);
    *from = std::string(text) + ":" + std::to_string(ntohs(sender.sin_port));
  }
  return std::string(buffer, static_cast<size_t>(n));
}

}  // namespace kx::console_emulator::test
