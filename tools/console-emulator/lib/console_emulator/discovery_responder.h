// Answers the phones' discovery queries: a datagram that is exactly the
// discovery identifier gets this console's descriptor, sent to the query's
// sender on the answer port. The socket shares its port (address and port
// reuse) so several emulators can run on one machine.
#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/ip/udp.hpp>

#include <cstdint>
#include <memory>
#include <string>

#include "console_emulator/config.h"
#include "console_emulator/recorder.h"

namespace kx::console_emulator {

class DiscoveryResponder {
 public:
  DiscoveryResponder(boost::asio::any_io_executor executor, const EmulatorConfig& config, Recorder& recorder);

  // Binds the socket; false with `error` set when it cannot.
  bool Open(std::string* error);
  // Starts answering; `answer` is the descriptor text sent for each query.
  void Start(std::string answer);
  void Close();
  uint16_t Port() const { return port_; }

  struct State;  // shared with the receive loop, which may outlive Close

 private:
  std::shared_ptr<State> state_;
  uint16_t port_ = 0;
};

}  // namespace kx::console_emulator
