// A desktop accelerometer that dances: a beat-driven motion of the phone held
// in a hand, with a few moves that change every eight beats, over gravity,
// with a little sensor noise. It is a pure function of the sample index, so
// under the headless driver (virtual time) every run gives the same readings.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/build_settings.h"
#include "platform/sensors/accelerometer.h"

namespace kx::platform {

struct SyntheticDancerSettings {
  double sampleRateHz = build::KX_ACCEL_SAMPLE_RATE_HZ;
  double tempoBpm = 120;
  // Scales the motion above gravity: 0 is a phone held still.
  double intensity = 1;
  // Seeds the noise.
  uint64_t seed = 1;
};

class SyntheticDancer final : public IAccelerometer {
 public:
  explicit SyntheticDancer(SyntheticDancerSettings settings = {});

  // Sample k is taken at k / sampleRateHz seconds of the engine's real time
  // (virtual under the headless driver); a frame delivers the samples whose
  // time falls in (frame start, frame end]. A frame longer than a second
  // keeps only its last second of samples.
  std::vector<AccelerometerReading> FrameReadings() override;
  float MaximumRange() override { return kDesktopAccelerometerRange; }

  // The reading of sample `index`.
  AccelerometerReading Sample(int64_t index) const;

  const SyntheticDancerSettings& settings() const { return settings_; }

 private:
  SyntheticDancerSettings settings_;
};

}  // namespace kx::platform
