// A deliberately plain HTTP/1.1 client over a loopback socket, so that tests
// choose every byte on the wire (header order, broken requests, pipelining)
// and see exactly how the emulator answers or fails to.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kx::service_emulator::test {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct RawResponse {
  bool answered = false;  // a whole answer arrived
  bool closed = false;    // the server closed before a whole answer
  bool timedOut = false;  // nothing complete arrived in time
  int status = 0;
  HeaderList headers;
  std::string body;

  const std::string* Header(const std::string& name) const;
};

// Request text with Host, the given headers in order, Content-Length when
// there is a body, and "Connection: close" unless keepAlive.
std::string MakeRequest(const std::string& method, const std::string& target, const HeaderList& headers,
                        const std::string& body = "", bool keepAlive = false);

class RawConnection {
 public:
  explicit RawConnection(uint16_t port);
  ~RawConnection();
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool connected() const { return fd_ >= 0; }
  bool Send(const std::string& bytes);
  // The next answer on the connection (a "100 Continue" counts as one).
  RawResponse Read(std::chrono::milliseconds timeout = std::chrono::seconds(5));
  // True when the server closes the connection within the time.
  bool WaitClosed(std::chrono::milliseconds timeout);

 private:
  // Appends what arrives before the deadline; false on close or time-out.
  bool Fill(std::chrono::steady_clock::time_point deadline, bool* closed);

  int fd_ = -1;
  std::string buffer_;
};

// Connects, sends, reads one answer.
RawResponse Exchange(uint16_t port, const std::string& request,
                     std::chrono::milliseconds timeout = std::chrono::seconds(5));

}  // namespace kx::service_emulator::test
