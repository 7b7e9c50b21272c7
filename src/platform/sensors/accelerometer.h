// The phone's accelerometer as the app sees it: the readings the device
// delivered during the current frame, and the device's maximum range.
//
// Readings are in units of standard gravity, on the device's axes, in the
// order the device reported them. "During the current frame" means the
// readings are the frame's own: asking twice in one frame gives the same
// list, and a frame in which nobody asks loses its readings, as a real
// sensor's event list does.
//
// Threading: frame thread only, like the engine's clock it reads.
#pragma once

#include <memory>
#include <vector>

namespace kx::platform {

struct AccelerometerReading {
  float x = 0;
  float y = 0;
  float z = 0;
};

class IAccelerometer {
 public:
  virtual ~IAccelerometer() = default;
  virtual std::vector<AccelerometerReading> FrameReadings() = 0;
  // In the unit the device reports (standard gravity off Android).
  virtual float MaximumRange() = 0;
  // The app went to the background (true) or is shown again (false). A
  // device source turns its sensor off meanwhile; readings taken before the
  // pause are stale on return and are dropped.
  virtual void OnApplicationPause(bool paused) { (void)paused; }
};

// The range every desktop source reports: the usual +-4 g of a phone sensor.
inline constexpr float kDesktopAccelerometerRange = 4.0f;

// The accelerometer of this process: a SyntheticDancer at the build's sample
// rate unless another was installed (tests, the phone build, a replay).
// Installing null restores the default.
std::shared_ptr<IAccelerometer> GetAccelerometer();
void SetAccelerometer(std::shared_ptr<IAccelerometer> accelerometer);

}  // namespace kx::platform
