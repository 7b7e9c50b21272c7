// An accelerometer whose readings the test hands over frame by frame.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/engine/time.h"
#include "platform/sensors/accelerometer.h"

namespace kx::testing {

class FakeAccelerometer final : public platform::IAccelerometer {
 public:
  explicit FakeAccelerometer(float range = platform::kDesktopAccelerometerRange) : range_(range) {}

  // The next frame that asks gets these.
  void DeliverNextFrame(std::vector<platform::AccelerometerReading> readings) { pending_ = std::move(readings); }
  // `count` readings whose x counts on from `firstX`.
  void DeliverNextFrame(int count, float firstX = 0) {
    std::vector<platform::AccelerometerReading> readings;
    for (int i = 0; i < count; ++i) readings.push_back({firstX + static_cast<float>(i), 1.0f, -0.5f});
    DeliverNextFrame(std::move(readings));
  }

  std::vector<platform::AccelerometerReading> FrameReadings() override {
    if (Time::frameCount() != frame_) {
      frame_ = Time::frameCount();
      current_ = std::move(pending_);
      pending_.clear();
    }
    return current_;
  }
  float MaximumRange() override { return range_; }

 private:
  float range_;
  int64_t frame_ = -1;
  std::vector<platform::AccelerometerReading> pending_;
  std::vector<platform::AccelerometerReading> current_;
};

}  // namespace kx::testing
