// AndroidAccelerometer: the phone's accelerometer from its sensor service.
// The app's Java listener (AccelerometerListener) is registered with the
// service at the build's sample rate and hands each reading to the native
// library on the service's thread; the readings wait in a bounded queue
// until a frame takes them (FrameReadings), as the frame's own list.
//
// The service reports metres per second squared with y pointing up when the
// phone stands upright; the app's readings are standard gravity with the
// opposite sign (upright means y = -1, as every desktop source reports), so
// each value is divided by -g. The maximum range is the device-capabilities
// plug-in's answer, in the unit it reports.
//
// A phone without an accelerometer, a missing listener class or a Java
// exception while starting leaves the source without readings (logged);
// MaximumRange is then 0, as the plug-in's failure is.
//
// While the app is in the background the listener is unregistered, so the
// sensor is off; on return it is registered again. Readings queued before
// the pause, or still on their way when it came, are dropped rather than
// handed to the first frame after the return as if they were current.
//
// Threading: construction, FrameReadings, MaximumRange, OnApplicationPause
// and destruction on the frame thread; the listener's callback on the
// sensor service's thread only appends to the queue under its lock. Owns the
// listener's global reference; destruction unregisters it, and a reading
// still on its way finds no queue.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/android/jni_support.h"
#include "platform/sensors/accelerometer.h"

namespace kx::platform::android {

inline constexpr char kAccelerometerListenerClass[] = "com.corvana.kinexa.phone.sensors.AccelerometerListener";

class AndroidAccelerometer final : public IAccelerometer {
 public:
  // Readings kept for frames that do not come (the app paused): about ten
  // seconds at the usual rate, the oldest dropped first.
  static constexpr size_t kMaxQueued = 1000;

  // `listenerClass`, dotted: the app's listener (another only for tests).
  explicit AndroidAccelerometer(const std::string& listenerClass = kAccelerometerListenerClass);
  ~AndroidAccelerometer() override;
  AndroidAccelerometer(const AndroidAccelerometer&) = delete;
  AndroidAccelerometer& operator=(const AndroidAccelerometer&) = delete;

  std::vector<AccelerometerReading> FrameReadings() override;
  float MaximumRange() override;
  void OnApplicationPause(bool paused) override;

  // The service accepted the listener (and it is not paused).
  bool started() const { return started_; }

  struct Queue;

 private:
  // Registers the listener with the sensor service; false when refused.
  bool Start();
  void Stop();

  std::shared_ptr<Queue> queue_;
  jlong handle_ = 0;
  GlobalRef listener_;
  bool started_ = false;
  bool paused_ = false;
  bool restart_ = false;
  float range_ = 0;
  int64_t frame_ = -1;
  std::vector<AccelerometerReading> frameReadings_;
};

}  // namespace kx::platform::android
