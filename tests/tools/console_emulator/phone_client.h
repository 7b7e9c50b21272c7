// A small WebSocket client that plays the phone against the emulator, written
// for these tests alone so that the emulator is checked against the wire
// format rather than against the app's own connection code. Every call runs
// the client's io_context on the calling thread, within a time limit.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kx::console_emulator::test {

inline constexpr const char* kProtocol = "v1.kx.controller.discovery";

struct ClientOptions {
  std::vector<std::string> protocols = {kProtocol};  // empty: no Sec-WebSocket-Protocol header
  std::string path = "/smartphone";
  std::string pinnedCertificatePem;  // wss, trusting only this certificate, when not empty
  std::chrono::milliseconds timeout{10000};
};

struct UpgradeResult {
  bool ok = false;
  std::string error;
  int status = 0;           // HTTP status of the console's answer, 0 when none came
  std::string subprotocol;  // its Sec-WebSocket-Protocol
  std::string body;
};

struct CloseSeen {
  bool closed = false;
  int code = 0;
  std::string reason;
  std::string error;  // set when the connection ended without a close frame
};

class PhoneClient {
 public:
  virtual ~PhoneClient() = default;
  virtual const UpgradeResult& Upgrade() const = 0;
  virtual bool SendText(const std::string& text) = 0;
  virtual bool SendBinary(const std::string& data) = 0;
  virtual bool Ping() = 0;
  // Runs until `count` pongs arrived in all, or the time is up.
  virtual bool WaitPongs(int count, std::chrono::milliseconds timeout) = 0;
  virtual int Pongs() const = 0;
  // The next text message, or none when nothing came in time (or it closed).
  virtual std::optional<std::string> NextMessage(std::chrono::milliseconds timeout = std::chrono::milliseconds(10000)) = 0;
  virtual bool WaitClosed(std::chrono::milliseconds timeout = std::chrono::milliseconds(10000)) = 0;
  virtual const CloseSeen& Closed() const = 0;
  virtual void Close(uint16_t code, const std::string& reason) = 0;
  // Drops the TCP connection without a close frame.
  virtual void Drop() = 0;
};

std::unique_ptr<PhoneClient> ConnectPhone(uint16_t port, const ClientOptions& options = {});
// Runs the client handshake over a connection the test accepted (punch mode:
// the console dialled, the phone is still the WebSocket client).
std::unique_ptr<PhoneClient> ConnectPhoneOverSocket(int nativeSocket, const ClientOptions& options = {});

// The phone's side of the handshake, checked as it goes. Gives the console's
// answer, or none when a step failed (with a gtest failure).
std::optional<std::string> RunPhoneHandshake(PhoneClient& phone, int expectedPhoneId);

std::string HelloText();
std::string PhoneMessage(const std::string& className, const std::string& membersJson = "");

}  // namespace kx::console_emulator::test
