// The session behind MakeSession. Its connection work (upgrade, reading,
// closing) is in session.cpp and its scenario steps in session_steps.cpp,
// two halves of heavy WebSocket code that build in parallel.
#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/status.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "console_emulator/gated_stream.h"
#include "console_emulator/session.h"
#include "json/json.h"

namespace kx::console_emulator {

class WsSession final : public Session, public std::enable_shared_from_this<WsSession> {
 public:
  WsSession(SessionHost& host, boost::asio::ip::tcp::socket socket, boost::asio::ssl::context* tls,
            std::string origin);

  void Start(std::function<void()> onEnded) override;
  void Shutdown() override;

 private:
  struct Inbound {
    std::string className;
    LightJSON::JSONPtr body;
    bool consumed = false;
  };

  std::string Who() const;

  // session.cpp: the connection.
  boost::asio::awaitable<void> Run();
  boost::asio::awaitable<void> Refuse(boost::beast::http::status status, std::string body, unsigned version);
  boost::asio::awaitable<void> ReadLoop();
  void RecordClose(const boost::beast::error_code& ec);
  boost::asio::awaitable<void> Close(uint16_t code, std::string reason);
  // Empty on success, else what went wrong.
  boost::asio::awaitable<std::string> SendText(std::string text);

  // session_steps.cpp: the scenario.
  boost::asio::awaitable<void> RunSteps();
  boost::asio::awaitable<std::string> Execute(const Step& step);
  boost::asio::awaitable<std::string> Handshake(const Step& step);
  boost::asio::awaitable<std::string> Send(const LightJSON::JSONPtr& message);
  boost::asio::awaitable<void> WatchHangup(int generation);
  boost::asio::awaitable<void> ReleaseAfter(int generation, double seconds);

  // Waiting: every wait parks on wake_, which is cancelled whenever
  // something a step may wait for happens; callers look again each time.
  boost::asio::awaitable<void> WaitUntil(Clock::time_point deadline);
  // False when cut short by a close or the end of the run.
  boost::asio::awaitable<bool> SleepUntil(Clock::time_point until);
  boost::asio::awaitable<bool> AwaitCondition(std::function<bool()> done, double timeoutSeconds);
  // The first phone message of that class not taken yet, or none in time.
  boost::asio::awaitable<LightJSON::JSONPtr> AwaitMessage(std::string_view className, double timeoutSeconds);
  LightJSON::JSONPtr Consume(std::string_view className);
  std::string Why() const;
  std::string Cut() const { return "cut short: " + Why(); }

  SessionHost& host_;
  std::string origin_;
  boost::beast::websocket::stream<GatedStream> ws_;
  boost::asio::steady_timer wake_;
  std::string peer_ = "?";
  int phone_ = -1;
  int phoneId_ = 0;
  Clock::time_point openedAt_{};
  std::deque<Inbound> inbox_;
  bool helloReceived_ = false;
  bool opened_ = false;
  bool closed_ = false;
  bool readerDone_ = false;
  bool closeStarted_ = false;
  bool closeByUs_ = false;
  bool stopping_ = false;
  uint16_t ourCode_ = 0;
  std::string ourReason_;
  std::string closeText_;
  int holdGeneration_ = 0;
};

}  // namespace kx::console_emulator
