// A heartbeat ping that the console answered: how long the answer took and
// when it came, on the steady clock of the network thread.
#pragma once

#include <chrono>

namespace kx {

struct HeartbeatEventArgs {
  std::chrono::steady_clock::duration RoundTrip{};
  std::chrono::steady_clock::time_point AnsweredAt{};
};

}  // namespace kx
