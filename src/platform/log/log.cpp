/*
 * Sends each log line to the attached captures, to stderr and to an optional file. The level
 * functions all go through Write, which holds the mutex of the one LogState for the whole call, so
 * lines from different threads do not mix. The setters and the attaching and detaching of captures
 * take the same mutex. A LogCapture guards its collected lines with a second mutex of its own, so
 * reading them does not hold up the log's other outputs unless a line is just being added.
 */
#include "platform/log/log.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>

namespace kx::log {
namespace {

struct LogState {
  std::mutex mutex;
  std::FILE* file = nullptr;
  Level stderrLevel = Level::Info;
  bool stderrEnabled = true;
  std::vector<LogCapture*> captures;
};

LogState& State() {
  static LogState* state = new LogState();  // never destroyed: logging may happen during exit
  return *state;
}

const char* LevelTag(Level level) {
  switch (level) {
    case Level::Info: return "I";
    case Level::Warning: return "W";
    case Level::Error: return "E";
  }
  // Reached only by a value cast from outside the enumeration.
  return "?";
}

std::string Stamp() {
  using namespace std::chrono;
  auto now = system_clock::now();
  auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  std::time_t t = system_clock::to_time_t(now);
  std::tm tm{};
  // The re-entrant form fills our own tm; plain localtime returns a buffer shared by the process.
  localtime_r(&t, &tm);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%03d", tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms));
  return buf;
}

// A line is one line: text from outside (a console's message, a service's
// answer) cannot break it or reach the terminal as control bytes.
std::string EscapeControls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    // Where char is signed, UTF-8 bytes from 0x80 up would compare as negative and be escaped; as
    // unsigned they pass unchanged.
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 0x20) {
      out += ch;
      continue;
    }
    switch (c) {
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: {
        static constexpr char kHex[] = "0123456789abcdef";
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
      }
    }
  }
  return out;
}

}  // namespace

void Write(Level level, std::string_view text) {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  // Captures get the text unescaped and whatever the stderr settings. Append locks the capture's
  // mutex while the log's is held, so code holding a capture's mutex must not write to the log.
  for (LogCapture* c : s.captures) c->Append(level, text);
  if ((s.stderrEnabled && level >= s.stderrLevel) || s.file) {
    std::string line = Stamp() + " " + LevelTag(level) + " " + EscapeControls(text) + "\n";
    if (s.stderrEnabled && level >= s.stderrLevel) std::fwrite(line.data(), 1, line.size(), stderr);
    if (s.file) {
      std::fwrite(line.data(), 1, line.size(), s.file);
      // Flushed at each line, so that a crash of the process does not lose lines still in the
      // stdio buffer.
      std::fflush(s.file);
    }
  }
}

void Info(std::string_view text) { Write(Level::Info, text); }
void Warning(std::string_view text) { Write(Level::Warning, text); }
void Error(std::string_view text) { Write(Level::Error, text); }

void SetFile(const std::string& path) {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  if (s.file) std::fclose(s.file);
  // If the file cannot be opened the pointer is null, and Write goes on without a file copy.
  s.file = path.empty() ? nullptr : std::fopen(path.c_str(), "a");
}

void SetStderrLevel(Level level) {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  s.stderrLevel = level;
}

void SetStderrEnabled(bool enabled) {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  s.stderrEnabled = enabled;
}

LogCapture::LogCapture() {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  s.captures.push_back(this);
}

LogCapture::~LogCapture() {
  LogState& s = State();
  // Waits for a Write in progress, so that no thread is still appending to this capture when its
  // members are destroyed.
  std::lock_guard lock(s.mutex);
  s.captures.erase(std::remove(s.captures.begin(), s.captures.end(), this), s.captures.end());
}

void LogCapture::Append(Level level, std::string_view text) {
  std::lock_guard lock(mutex_);
  lines_.push_back({level, std::string(text)});
}

std::vector<Line> LogCapture::Lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

// Takes no lock itself: Count does, and a std::mutex must not be locked twice by one thread.
bool LogCapture::Contains(std::string_view fragment) const { return Count(fragment) > 0; }

size_t LogCapture::Count(std::string_view fragment) const {
  std::lock_guard lock(mutex_);
  return static_cast<size_t>(std::count_if(lines_.begin(), lines_.end(), [&](const Line& l) {
    return l.text.find(fragment) != std::string::npos;
  }));
}

bool LogCapture::Has(Level level, std::string_view text) const {
  std::lock_guard lock(mutex_);
  return std::any_of(lines_.begin(), lines_.end(),
                     [&](const Line& l) { return l.level == level && l.text == text; });
}

void LogCapture::Clear() {
  std::lock_guard lock(mutex_);
  lines_.clear();
}

}  // namespace kx::log
