// A peer on 127.0.0.1 that speaks raw bytes: it reads one HTTP request head,
// answers with whatever the test gives (a proper upgrade followed by hostile
// frames, a refusal), then records everything the client sends until it
// closes. For the attacks a well-behaved WebSocket server cannot make.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace kx::testing {

class RawWsPeer {
 public:
  // `answer` gets the request head and gives the bytes to send back. The
  // peer hangs up once the client's close frame came, unless told to keep
  // the connection open.
  explicit RawWsPeer(std::function<std::string(const std::string& request)> answer,
                     bool closeAfterClientClose = true);
  ~RawWsPeer();
  RawWsPeer(const RawWsPeer&) = delete;
  RawWsPeer& operator=(const RawWsPeer&) = delete;

  uint16_t port() const { return port_; }

  struct Observed {
    bool connected = false;
    std::string request;  // the head, up to its blank line
    std::string received;  // everything after it
    bool done = false;     // the client closed (or the peer gave up)
  };
  Observed Snapshot() const;
  bool WaitDone(std::chrono::milliseconds limit = std::chrono::seconds(10)) const;

  // A 101 answer accepting `request`, selecting `protocol` (none when empty).
  static std::string Upgrade(const std::string& request, const std::string& protocol);
  // The status of the first close frame in `clientBytes` (masked frames).
  static std::optional<uint16_t> FirstCloseCode(const std::string& clientBytes);

 private:
  void Run(std::function<std::string(const std::string&)> answer);

  const bool closeAfterClientClose_;
  int listener_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  Observed observed_;
  std::thread thread_;
};

}  // namespace kx::testing
