// Tells a console, through its control port, to open a connection towards the
// phone: one TCP line "PUNCH <host> <port>\n". A console may answer with one
// line ("OK ..." or "ERR ..."); one that closes or stays silent is taken to
// have accepted the order.
#pragma once

#include <boost/asio/any_io_executor.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace kx::service_emulator {

struct PunchOrder {
  std::string controlHost;
  uint16_t controlPort = 0;
  std::string connectHost;  // where the console should dial
  uint16_t connectPort = 0;
};

struct PunchOutcome {
  bool delivered = false;  // the order was written to the console
  std::string reply;       // the console's answer line, without its end; may be empty
  std::string error;       // why the order was not delivered, or the console's "ERR" line
};

std::string PunchLine(const PunchOrder& order);

// Runs on the executor; `done` is called there exactly once, within about
// `timeout`.
void SendPunchOrder(boost::asio::any_io_executor executor, PunchOrder order, std::chrono::milliseconds timeout,
                    std::function<void(PunchOutcome)> done);

}  // namespace kx::service_emulator
