// The program's flags, read into the emulator's options.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "service_emulator/options.h"

namespace kx::service_emulator {

// The program's port without --port: the app's default controller-service
// URL is http://127.0.0.1:8642/. (In-process emulators take a system-chosen
// port.)
inline constexpr uint16_t kDefaultProgramPort = 8642;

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
