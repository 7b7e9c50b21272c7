// A WebSocket server on 127.0.0.1 for the connection tests: one client at a
// time, plain or TLS, with a say in the subprotocol it selects and whether it
// keeps reading (and so answers pings). It can also dial a port and act as
// the server over that connection, the way a console answers a punch.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

typedef struct ssl_st SSL;

namespace kx::testing {

struct TestCertificate;

struct TestWsServerOptions {
  // No value: select the first offered subprotocol. Empty: select none.
  std::optional<std::string> selectProtocol;
  // Set: TLS with this certificate and key.
  const TestCertificate* certificate = nullptr;
  // False: after the upgrade the server never reads again, so it neither
  // answers pings nor completes a close handshake.
  bool keepReading = true;
  // Every text received is sent back.
  bool echo = false;
};

class TestWsServer {
 public:
  explicit TestWsServer(TestWsServerOptions options = {});
  ~TestWsServer();
  TestWsServer(const TestWsServer&) = delete;
  TestWsServer& operator=(const TestWsServer&) = delete;

  // The listening port.
  uint16_t port() const { return port_; }
  // Dials 127.0.0.1:port and serves the client on the other end; false when
  // the dial fails.
  bool DialAndServe(uint16_t port);

  void Send(std::string text);
  void Close(uint16_t code, std::string reason);
  // Closes the TCP connection without a word.
  void Drop();

  struct Observed {
    bool upgraded = false;
    // The TLS server name the client indicated, if it did.
    std::optional<std::string> serverName;
    std::string offeredProtocols;
    std::vector<std::string> received;
    int pings = 0;
    int pongs = 0;
    std::optional<uint16_t> closeCode;
    std::string closeReason;
    bool gone = false;  // the connection ended, one way or another
  };
  Observed Snapshot() const;
  bool WaitFor(const std::function<bool(const Observed&)>& condition,
               std::chrono::milliseconds limit = std::chrono::seconds(10)) const;

  class Session;

 private:
  void AcceptNext();
  static int OnServerName(SSL* ssl, int* alert, void* arg);
  void Update(const std::function<void(Observed&)>& change);

  struct Io;
  std::unique_ptr<Io> io_;
  TestWsServerOptions options_;
  uint16_t port_ = 0;

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  Observed observed_;
};

}  // namespace kx::testing
