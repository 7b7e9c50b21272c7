// The emulator's log lines, in the link's usual shape:
// "[ConsoleEmulator] <where> - <text>".
#pragma once

#include <string>
#include <string_view>

#include "platform/log/log.h"

namespace kx::console_emulator {

inline std::string LogLine(std::string_view where, std::string_view text) {
  std::string line = "[ConsoleEmulator] ";
  line.append(where).append(" - ").append(text);
  return line;
}
inline void LogInfo(std::string_view where, std::string_view text) { kx::log::Info(LogLine(where, text)); }
inline void LogWarning(std::string_view where, std::string_view text) { kx::log::Warning(LogLine(where, text)); }
inline void LogError(std::string_view where, std::string_view text) { kx::log::Error(LogLine(where, text)); }

}  // namespace kx::console_emulator
