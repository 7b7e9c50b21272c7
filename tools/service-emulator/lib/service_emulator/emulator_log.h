// Where the emulator's own lines go: stderr by default, or a sink that the
// embedding test supplies. Lines are written from the server thread.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <string_view>

namespace kx::service_emulator {

using LogSink = std::function<void(std::string_view line)>;

class EmulatorLog {
 public:
  explicit EmulatorLog(LogSink sink) : sink_(std::move(sink)) {}

  // One line, prefixed with "[ServiceEmulator] " + where + " - ".
  void Write(std::string_view where, std::string_view text);

 private:
  std::mutex mutex_;
  LogSink sink_;
};

}  // namespace kx::service_emulator
