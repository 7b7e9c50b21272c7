// A desktop accelerometer that plays back a recording: a text file with one
// reading per line, "t,x,y,z", t in seconds from the start of the recording
// (not decreasing from line to line), x, y and z in g. Blank lines and lines
// starting with "#" are ignored; any other line that does not read is
// logged with its line number and skipped.
//
// Playback starts at the frame in which the readings are first asked for and
// follows the engine's real time (virtual under the headless driver): a
// frame delivers the readings whose time falls within it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sensors/accelerometer.h"

namespace kx::platform {

struct ReplaySample {
  double t = 0;
  AccelerometerReading reading;
};

class ReplayAccelerometer final : public IAccelerometer {
 public:
  // `loop`: start again after the last reading, one mean reading interval
  // later (a recording of one reading does not loop). A file that cannot be read is logged and plays nothing.
  static ReplayAccelerometer FromFile(const std::filesystem::path& file, bool loop = false);
  // `sourceName` names the text in log lines.
  static ReplayAccelerometer FromText(std::string_view text, std::string_view sourceName, bool loop = false);

  std::vector<AccelerometerReading> FrameReadings() override;
  float MaximumRange() override { return kDesktopAccelerometerRange; }

  const std::vector<ReplaySample>& samples() const { return samples_; }
  // Lines that were skipped.
  int skippedLines() const { return skippedLines_; }
  // Every reading has been delivered (never, when looping a recording).
  bool Finished() const;
  // Plays from the start again, beginning with the next frame that asks.
  void Restart();

 private:
  ReplayAccelerometer(std::vector<ReplaySample> samples, int skippedLines, bool loop);
  double LoopPeriod() const;

  std::vector<ReplaySample> samples_;
  int skippedLines_ = 0;
  bool loop_ = false;

  bool started_ = false;
  double origin_ = 0;  // the engine real time of the recording's t = 0
  size_t next_ = 0;    // first sample not yet delivered or passed
  int64_t frame_ = -1;  // the frame `last_` belongs to
  std::vector<AccelerometerReading> last_;
};

}  // namespace kx::platform
