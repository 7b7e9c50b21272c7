// A running emulator per test, with the phone's headers at hand and the
// emulator's log lines captured.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "http_test_client.h"
#include "json/json.h"
#include "service_emulator/service_emulator.h"

namespace kx::service_emulator::test {

inline constexpr const char* kAppId = "1b2c3d4e-0000-4000-8000-00000000a11d";
inline constexpr const char* kTicket = "ticket-abc";
inline constexpr const char* kSdkSession = "5e55104d-0000-4000-8000-0000000000d1";

// Keeps the emulator's log lines for searching. The mutex lets the sink be called from another
// thread while a test is reading.
class CapturedLines {
 public:
  // The returned function holds a pointer to this object, which must therefore outlive whatever
  // keeps the sink.
  LogSink Sink() {
    return [this](std::string_view line) {
      std::lock_guard<std::mutex> lock(mutex_);
      // The view is copied into a string of its own, since its characters need not last beyond the
      // call.
      lines_.emplace_back(line);
    };
  }
  bool Contains(const std::string& fragment) const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const std::string& line : lines_) {
      if (line.find(fragment) != std::string::npos) return true;
    }
    return false;
  }

  // The server may close a connection a moment before it writes the line.
  bool WaitFor(const std::string& fragment, std::chrono::milliseconds timeout = std::chrono::seconds(2)) const {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!Contains(fragment)) {
      // The deadline is looked at only after a failed search, so the lines are searched at least
      // once even with a zero timeout.
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

// The headers the phone sends on every controller-service request, in its order.
inline HeaderList ClientHeaders(const std::string& ticket = kTicket) {
  return {{"Crv-AppId", kAppId},
          {"Authorization", "Crv_v1 " + ticket},
          {"Accept-Language", "fr-FR,fr"},
          {"X-SkuId", "vovivavidid-evuzuzi"}};
}

inline HeaderList SessionHeaders(const std::string& sessionId, const std::string& ticket = kTicket) {
  HeaderList headers = ClientHeaders(ticket);
  headers.emplace_back("X-Rilo-SessionId", sessionId);
  return headers;
}

// Takes the list by value and returns it extended, so calls can be nested; JsonBodyHeaders({})
// gives the content type alone.
inline HeaderList JsonBodyHeaders(HeaderList headers) {
  headers.emplace_back("Content-Type", "application/json");
  return headers;
}

inline LightJSON::JSONPtr ParseBody(const RawResponse& response) { return LightJSON::JSON::TryParse(response.body); }

class EmulatorTest : public ::testing::Test {
 protected:
  void SetUp() override { Start(EmulatorOptions{}); }

  // SetUp has already started an emulator with default options, so a test calling this again
  // replaces it. The old one is destroyed first, and a session id taken from it has to be opened
  // anew. Captured lines are kept across the restart.
  void Start(EmulatorOptions options) {
    emulator_.reset();
    options.logSink = lines_.Sink();
    emulator_ = std::make_unique<ServiceEmulator>(std::move(options));
    std::string error;
    // A fatal assertion returns only from this function, and it needs a void return type.
    ASSERT_TRUE(emulator_->Start(&error)) << error;
  }

  uint16_t port() const { return emulator_->Port(); }

  RawResponse Send(const std::string& method, const std::string& target, const HeaderList& headers,
                   const std::string& body = "") {
    return Exchange(port(), MakeRequest(method, target, headers, body));
  }

  // Opens a controller session as the phone does and returns its id.
  std::string OpenSession(const std::string& ticket = kTicket) {
    HeaderList headers = ClientHeaders(ticket);
    headers.emplace_back("Crv-SessionId", kSdkSession);
    RawResponse response = Send("POST", "/sessions/v1/session", headers);
    // EXPECT is used because a fatal assertion cannot return from a function with a result. On a
    // bad answer the id comes back empty.
    EXPECT_EQ(response.status, 200) << response.body;
    auto body = ParseBody(response);
    return body && body->IsObject() ? body->GetFieldAsString("sessionId") : std::string();
  }

  // A controlPort of 0 registers a console with no control port; a punch order for it is then
  // answered "not-sent".
  void RegisterConsole(const std::string& code, bool punch, uint16_t controlPort = 0,
                       const std::string& url = "https://127.0.0.1:9443") {
    ConsoleEntry entry;
    entry.pairingCode = code;
    entry.pairingUrl = url;
    entry.tlsCertificate = "-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n";
    entry.titleId = "CUSA00001";
    entry.displayName = "Living room";
    entry.requiresPunchPairing = punch;
    entry.controlPort = controlPort;
    emulator_->RegisterConsole(entry);
  }

  // Must stay declared before emulator_: members are destroyed in reverse order, and the
  // emulator's log sink writes into this object.
  CapturedLines lines_;
  std::unique_ptr<ServiceEmulator> emulator_;
};

}  // namespace kx::service_emulator::test
