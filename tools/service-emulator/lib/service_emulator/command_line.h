// The program's flags, read into the emulator's options.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "service_emulator/options.h"

namespace kx::service_emulator {

struct CommandLine {
  EmulatorOptions options;
  std::string recordFile;  // --record: the request log is written there at exit
  double forSeconds = 0;   // --for: stop after this long; 0 runs until a signal
  bool help = false;
};

// No value, with the reason in `error`, for an unknown flag, a missing or bad
// value, or a file that cannot be read.
std::optional<CommandLine> ParseCommandLine(const std::vector<std::string>& args, std::string* error);
std::string UsageText();

}  // namespace kx::service_emulator
