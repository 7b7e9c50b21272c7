// Plain POSIX sockets on loopback for the tests that play the other side of
// a punch, the control port or discovery. Every wait has a time limit.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kx::console_emulator::test {

// A socket that closes itself.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd();
  Fd(Fd&& other) noexcept : fd_(other.Release()) {}
  Fd& operator=(Fd&& other) noexcept;
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int Release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  explicit operator bool() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// A TCP listener on 127.0.0.1 with a system-chosen port.
Fd ListenLoopback(uint16_t* port);
// One accepted connection, or an empty Fd when none came in time.
Fd AcceptWithin(const Fd& listener, int timeoutMs);
// Connects to 127.0.0.1:port, writes `text`, and reads one line back (with its
// newline); none when nothing came in time.
std::optional<std::string> ExchangeLine(uint16_t port, const std::string& text, int timeoutMs = 10000);

// A UDP socket bound to 127.0.0.1 (port 0: system-chosen).
Fd UdpLoopback(uint16_t* port);
bool SendDatagram(const Fd& socket, const std::string& host, uint16_t port, const std::string& payload);
// One datagram, or none when nothing came in time; `from` gets the sender.
std::optional<std::string> ReceiveDatagram(const Fd& socket, int timeoutMs, std::string* from = nullptr);

}  // namespace kx::console_emulator::test
