// The phone listens for the console's connection on this local port; the
// console's address as written in the connection URL, or empty.
#pragma once

#include <cstdint>
#include <string>

namespace kx {

struct PunchEventArgs {
  uint16_t Port = 0;
  std::string consoleIP;
};

}  // namespace kx
