// The end of a message connection: its close status and reason, also when
// opening it failed.
#pragma once

#include <cstdint>
#include <string>

namespace kx {

struct CloseEventArgs {
  uint16_t Code = 0;
  std::string Reason;
};

}  // namespace kx
