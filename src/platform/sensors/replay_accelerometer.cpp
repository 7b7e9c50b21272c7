/*
 * Plays recorded accelerometer readings back in step with the engine's clock. FromFile and
 * FromText turn "t,x,y,z" lines into samples ordered by time, logging and counting the lines they
 * refuse. FrameReadings then walks a cursor through the samples and hands out those that fall
 * within the current frame; origin_ is the clock time that stands for recording time 0. Looping
 * moves origin_ on by LoopPeriod, and Restart clears the playback state but keeps the samples.
 */
#include "platform/sensors/replay_accelerometer.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <system_error>

#include "platform/engine/time.h"
#include "platform/log/log.h"

namespace kx::platform {
namespace {

constexpr size_t kMaxQuotedLine = 80;
// A frame delivers at most this many readings (a stalled frame would
// otherwise hand over the whole recording at once).
constexpr size_t kMaxReadingsPerFrame = 1000;

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

// The whole field must be a number, so "1.5g" is refused. from_chars ignores the C locale and
// takes no leading plus, hence the strip; it does accept "inf" and "nan", which isfinite turns
// away.
std::optional<double> ReadNumber(std::string_view text) {
  text = Trim(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

std::string Quote(std::string_view line) {
  if (line.size() <= kMaxQuotedLine) return std::string(line);
  return std::string(line.substr(0, kMaxQuotedLine)) + "...";
}

void Skip(std::string_view source, int lineNumber, std::string_view why, std::string_view line, int& skipped) {
  ++skipped;
  log::Warning("[ReplayAccelerometer] Load - " + std::string(source) + ":" + std::to_string(lineNumber) +
               ": line skipped, " + std::string(why) + ": " + Quote(line));
}

}  // namespace

// Samples must be ordered by time, which is not checked here: FrameReadings stops at the first one
// past the frame, and LoopPeriod takes the two ends as the earliest and latest.
ReplayAccelerometer::ReplayAccelerometer(std::vector<ReplaySample> samples, int skippedLines, bool loop)
    : samples_(std::move(samples)), skippedLines_(skippedLines), loop_(loop) {}

ReplayAccelerometer ReplayAccelerometer::FromText(std::string_view text, std::string_view sourceName, bool loop) {
  std::vector<ReplaySample> samples;
  int skipped = 0;
  int lineNumber = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t eol = text.find('\n', pos);
    if (eol == std::string_view::npos) eol = text.size();
    std::string_view raw = text.substr(pos, eol - pos);
    pos = eol + 1;
    // Blank and comment lines count too, so the number in a warning matches a text editor's.
    ++lineNumber;
    std::string_view line = Trim(raw);
    if (line.empty() || line.front() == '#') continue;

    std::string_view fields[4];
    size_t count = 0;
    size_t start = 0;
    bool tooMany = false;
    while (true) {
      size_t comma = line.find(',', start);
      std::string_view field = line.substr(start, comma == std::string_view::npos ? line.npos : comma - start);
      // A fifth field ends the split before it could be written past the array. A trailing comma
      // counts as one: "0,1,2,3," is refused, while "0,1,2," has four fields and fails later on
      // the empty one.
      if (count == 4) {
        tooMany = true;
        break;
      }
      fields[count++] = field;
      if (comma == std::string_view::npos) break;
      start = comma + 1;
    }
    if (tooMany || count != 4) {
      Skip(sourceName, lineNumber, "expected t,x,y,z", line, skipped);
      continue;
    }
    double values[4];
    bool ok = true;
    for (size_t i = 0; i < 4 && ok; ++i) {
      auto value = ReadNumber(fields[i]);
      if (!value) ok = false;
      else values[i] = *value;
    }
    if (!ok) {
      Skip(sourceName, lineNumber, "not four numbers", line, skipped);
      continue;
    }
    // Converting a double beyond float's range is undefined, so the axes are checked first. The
    // time stays a double.
    constexpr double kFloatMax = std::numeric_limits<float>::max();
    if (std::fabs(values[1]) > kFloatMax || std::fabs(values[2]) > kFloatMax || std::fabs(values[3]) > kFloatMax) {
      Skip(sourceName, lineNumber, "value out of range", line, skipped);
      continue;
    }
    // Equal times are allowed. The comparison is with the last reading kept, so after 0 and 9 a
    // line at 0.1 is skipped, and so is each one until the times reach 9 again.
    if (values[0] < 0 || (!samples.empty() && values[0] < samples.back().t)) {
      Skip(sourceName, lineNumber, "time before the previous reading", line, skipped);
      continue;
    }
    samples.push_back({values[0],
                       {static_cast<float>(values[1]), static_cast<float>(values[2]), static_cast<float>(values[3])}});
  }
  if (skipped > 0) {
    log::Warning("[ReplayAccelerometer] Load - " + std::string(sourceName) + ": " + std::to_string(skipped) +
                 " line(s) skipped, " + std::to_string(samples.size()) + " reading(s) kept");
  }
  return ReplayAccelerometer(std::move(samples), skipped, loop);
}

ReplayAccelerometer ReplayAccelerometer::FromFile(const std::filesystem::path& file, bool loop) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    log::Error("[ReplayAccelerometer] Load - Cannot read " + file.string());
    return ReplayAccelerometer({}, 0, loop);
  }
  std::ostringstream text;
  // An empty file leaves the stream failed but its text empty, which gives a replay without
  // readings.
  text << in.rdbuf();
  return FromText(text.str(), file.string(), loop);
}

// For times 0, 0.5 and 1 the span is 1 and the mean interval 0.5, so a round lasts 1.5. Fewer than
// two samples, or all at one time, give 0, which the callers take as "cannot loop".
double ReplayAccelerometer::LoopPeriod() const {
  if (samples_.size() < 2) return 0;
  const double first = samples_.front().t;
  const double last = samples_.back().t;
  // The next round's first reading follows the last one by the mean interval.
  return last - first + (last - first) / static_cast<double>(samples_.size() - 1);
}

bool ReplayAccelerometer::Finished() const {
  if (samples_.empty()) return true;
  if (loop_ && LoopPeriod() > 0) return false;
  return started_ && next_ >= samples_.size();
}

void ReplayAccelerometer::Restart() {
  started_ = false;
  next_ = 0;
  // No frame number from zero up equals -1, so the next FrameReadings starts over even within the
  // same frame.
  frame_ = -1;
  last_.clear();
}

std::vector<AccelerometerReading> ReplayAccelerometer::FrameReadings() {
  const int64_t frame = Time::frameCount();
  if (frame == frame_) return last_;
  frame_ = frame;
  last_.clear();
  if (samples_.empty()) return last_;

  const double end = Time::realtimeSinceStartup();
  const double start = end - Time::unscaledDeltaTime();
  const bool firstFrame = !started_;
  if (firstFrame) {
    started_ = true;
    // Recording time 0 is the start of the first frame that asks, so a recording whose first time
    // is 2 stays silent for two seconds.
    origin_ = start;
    next_ = 0;
  }
  const double period = loop_ ? LoopPeriod() : 0;
  while (true) {
    if (next_ >= samples_.size()) {
      // Without this a period of 0 would go round forever at the same instant.
      if (period <= 0) break;
      next_ = 0;
      origin_ += period;
      // After a long pause, skip the whole rounds that nobody heard.
      if (origin_ + period < start) origin_ += std::floor((start - origin_) / period) * period;
    }
    const double at = origin_ + samples_[next_].t;
    // A frame takes times after its start up to and including its end; the first one also takes
    // its start, or a reading at time 0 would be lost. With a first frame from 10 to 10.5, samples
    // at 0, 0.25 and 0.5 are delivered now and one at 0.75 waits.
    if (at > end) break;
    // Readings of frames in which nobody asked are gone, as on a device.
    if ((at > start || (firstFrame && at >= start)) && last_.size() < kMaxReadingsPerFrame) {
      last_.push_back(samples_[next_].reading);
    }
    // Moves on for readings that were not delivered as well, so those over the frame's limit are
    // dropped and not carried into the next frame.
    ++next_;
  }
  return last_;
}

}  // namespace kx::platform
