// Seconds as the settings give them, turned into clock durations and text.
#pragma once

#include <algorithm>
#include <chrono>
#include <sstream>
#include <string>

namespace kx::console_emulator {

// Negative values count as 0; anything beyond a year is a year (no overflow).
inline std::chrono::steady_clock::duration ToDuration(double seconds) {
  double bounded = std::clamp(seconds, 0.0, 365.0 * 24 * 3600);
  return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(bounded));
}

inline std::string SecondsText(double seconds) {
  std::ostringstream out;
  out << seconds << " s";
  return out.str();
}

}  // namespace kx::console_emulator
