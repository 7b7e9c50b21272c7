// The line-based control port through which the service emulator (or a test)
// orders a punch: "PUNCH <host> <port>\n" makes the console dial that address
// and serve the phone's WebSocket over the connection. Also "PING" and "END".
// The exact format is in tools/console-emulator/README.md.
#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "console_emulator/config.h"
#include "console_emulator/net_util.h"

namespace kx::console_emulator {

class ControlServer {
 public:
  // Dials the target; gives an empty text once connected, else what failed.
  using PunchHandler = std::function<boost::asio::awaitable<std::string>(HostPort target)>;

  ControlServer(boost::asio::any_io_executor executor, const EmulatorConfig& config, PunchHandler punch,
                std::function<void()> end);

  bool Open(std::string* error);
  void Start();
  void Close();
  uint16_t Port() const { return port_; }

  // One control line (without its newline) to the reply line (with it).
  boost::asio::awaitable<std::string> Handle(std::string line);

  static constexpr size_t kMaxLine = 512;

 private:
  boost::asio::awaitable<void> AcceptLoop();
  boost::asio::awaitable<void> Serve(boost::asio::ip::tcp::socket socket);

  boost::asio::ip::tcp::acceptor acceptor_;
  const EmulatorConfig& config_;
  PunchHandler punch_;
  std::function<void()> end_;
  uint16_t port_ = 0;
  bool closed_ = false;
};

}  // namespace kx::console_emulator
