// The platform log: one line per call, at information, warning or error
// level, safe from any thread. Lines go to stderr and, when set, to a file;
// tests attach a LogCapture to read them back.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace kx::log {

enum class Level : int { Info = 0, Warning = 1, Error = 2 };

void Info(std::string_view text);
void Warning(std::string_view text);
void Error(std::string_view text);
void Write(Level level, std::string_view text);

// Copies every line to this file as well (appending). An empty path stops it.
void SetFile(const std::string& path);
// Lines below this level are not written to stderr (captures still see them).
void SetStderrLevel(Level level);
// Turns the stderr copy off altogether (captures and the file still see lines).
void SetStderrEnabled(bool enabled);

struct Line {
  Level level;
  std::string text;
};

// Collects every line written while it lives. Several may be alive at once.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<Line> Lines() const;
  // True when some line holds `fragment`.
  bool Contains(std::string_view fragment) const;
  // How many lines hold `fragment`.
  size_t Count(std::string_view fragment) const;
  // True when a line is exactly `text` at `level`.
  bool Has(Level level, std::string_view text) const;
  void Clear();

 private:
  friend void Write(Level, std::string_view);
  void Append(Level level, std::string_view text);

  mutable std::mutex mutex_;
  std::vector<Line> lines_;
};

}  // namespace kx::log
