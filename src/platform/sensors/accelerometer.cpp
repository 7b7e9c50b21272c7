/*
 * Keeps the process-wide accelerometer in a function-local static. The default source is made on
 * the first request that finds none installed. The mutex guards only the pointer, not the calls
 * made on the accelerometer.
 */
#include "platform/sensors/accelerometer.h"

#include <mutex>

#include "platform/sensors/synthetic_dancer.h"

namespace kx::platform {
namespace {

struct InstalledAccelerometer {
  std::mutex mutex;
  std::shared_ptr<IAccelerometer> accelerometer;
};

InstalledAccelerometer& Installed() {
  static InstalledAccelerometer installed;
  return installed;
}

}  // namespace

std::shared_ptr<IAccelerometer> GetAccelerometer() {
  InstalledAccelerometer& installed = Installed();
  std::lock_guard<std::mutex> lock(installed.mutex);
  // Made under the lock, so that simultaneous first callers get the same dancer.
  if (!installed.accelerometer) installed.accelerometer = std::make_shared<SyntheticDancer>();
  return installed.accelerometer;
}

void SetAccelerometer(std::shared_ptr<IAccelerometer> accelerometer) {
  InstalledAccelerometer& installed = Installed();
  std::lock_guard<std::mutex> lock(installed.mutex);
  installed.accelerometer = std::move(accelerometer);
}

}  // namespace kx::platform
