/*
 * Builds the line first and emits it under the lock, so lines do not interleave; the sink must not
 * call Write.
 */
#include "service_emulator/emulator_log.h"

#include <cstdio>

namespace kx::service_emulator {

void EmulatorLog::Write(std::string_view where, std::string_view text) {
  std::string line = "[ServiceEmulator] ";
  line.append(where).append(" - ").append(text);
  std::lock_guard<std::mutex> lock(mutex_);
  if (sink_) {
    sink_(line);
  } else {
    std::fprintf(stderr, "%s\n", line.c_str());
  }
}

}  // namespace kx::service_emulator
