/*
 * Builds request text, sends it over a loopback TCP socket and parses answers out of a receive
 * buffer. Fill is the one place that receives; Read and WaitClosed call it until they have what
 * they need or the deadline passes, and its closed flag tells a close from a time-out. Read takes
 * one answer off the front of the buffer and leaves later bytes for the next call, so pipelined
 * answers work. Exchange wraps this for a single request.
 */
#include "http_test_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace kx::service_emulator::test {

namespace {

bool SameNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // The casts are needed because tolower is undefined for negative char values.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

}  // namespace

const std::string* RawResponse::Header(const std::string& name) const {
  // The first match wins when a header is repeated. The pointer refers into this response and
  // lasts only as long as its header list is unchanged.
  for (const auto& [key, value] : headers) {
    if (SameNoCase(key, name)) return &value;
  }
  return nullptr;
}

std::string MakeRequest(const std::string& method, const std::string& target, const HeaderList& headers,
                        const std::string& body, bool keepAlive) {
  std::string text = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  for (const auto& [name, value] : headers) text += name + ": " + value + "\r\n";
  if (!body.empty()) text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  if (!keepAlive) text += "Connection: close\r\n";
  return text + "\r\n" + body;
}

// A failed socket or connect leaves fd_ at -1, which connected() reports.
RawConnection::RawConnection(uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
    ::close(fd);
    return;
  }
  fd_ = fd;
}

RawConnection::~RawConnection() {
  if (fd_ >= 0) ::close(fd_);
}

bool RawConnection::Send(const std::string& bytes) {
  size_t sent = 0;
  while (fd_ >= 0 && sent < bytes.size()) {
    // The kernel may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a write to a
    // closed peer into an error instead of a SIGPIPE that would end the test program.
    ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return fd_ >= 0;
}

bool RawConnection::Fill(std::chrono::steady_clock::time_point deadline, bool* closed) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  // The remaining time is cut to whole milliseconds, so less than one millisecond counts as
  // expired.
  if (left.count() <= 0 || fd_ < 0) return false;
  pollfd p{fd_, POLLIN, 0};
  if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
  char chunk[4096];
  ssize_t n = ::recv(fd_, chunk, sizeof(chunk), 0);
  // Zero is an orderly close and a negative count an error; both are reported as closed.
  if (n <= 0) {
    *closed = true;
    return false;
  }
  buffer_.append(chunk, static_cast<size_t>(n));
  return true;
}

RawResponse RawConnection::Read(std::chrono::milliseconds timeout) {
  RawResponse response;
  auto deadline = std::chrono::steady_clock::now() + timeout;
  bool closed = false;
  size_t headerEnd;
  // The buffer is searched before anything is received, since an earlier read may already have
  // brought in this answer.
  while ((headerEnd = buffer_.find("\r\n\r\n")) == std::string::npos) {
    if (!Fill(deadline, &closed)) {
      response.closed = closed;
      response.timedOut = !closed;
      return response;
    }
  }
  std::string head = buffer_.substr(0, headerEnd);
  size_t lineEnd = head.find("\r\n");
  std::string statusLine = head.substr(0, lineEnd);
  // "HTTP/1.1 " is 9 characters, so the code starts at index 9, and "HTTP/1.1 503" is the shortest
  // full line at 12.
  if (statusLine.size() >= 12) response.status = std::atoi(statusLine.c_str() + 9);
  size_t pos = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
  while (pos < head.size()) {
    size_t end = head.find("\r\n", pos);
    if (end == std::string::npos) end = head.size();
    std::string line = head.substr(pos, end - pos);
    size_t colon = line.find(':');
    if (colon != std::string::npos) {
      size_t valueStart = line.find_first_not_of(' ', colon + 1);
      response.headers.emplace_back(line.substr(0, colon),
                                    valueStart == std::string::npos ? "" : line.substr(valueStart));
    }
    pos = end + 2;
  }
  size_t length = 0;
  // Without Content-Length the body is taken as empty, and bytes after the headers stay in the
  // buffer.
  if (const std::string* text = response.Header("Content-Length")) length = std::stoul(*text);
  size_t bodyStart = headerEnd + 4;
  while (buffer_.size() < bodyStart + length) {
    if (!Fill(deadline, &closed)) {
      // Status and headers are already filled in here, so tests must look at answered to know that
      // the body is whole.
      response.closed = closed;
      response.timedOut = !closed;
      return response;
    }
  }
  response.body = buffer_.substr(bodyStart, length);
  buffer_.erase(0, bodyStart + length);
  response.answered = true;
  return response;
}

bool RawConnection::WaitClosed(std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  bool closed = false;
  // Data that still arrives is added to the buffer and does not end the wait; only a close or the
  // deadline does.
  while (Fill(deadline, &closed)) {
  }
  return closed;
}

RawResponse Exchange(uint16_t port, const std::string& request, std::chrono::milliseconds timeout) {
  RawConnection connection(port);
  if (!connection.connected() || !connection.Send(request)) {
    RawResponse failed;
    failed.closed = true;
    return failed;
  }
  return connection.Read(timeout);
}

}  // namespace kx::service_emulator::test
