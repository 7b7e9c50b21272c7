/*
 * Asks the Java plug-in for the accelerometer's range, one step after another. A failed step logs
 * its own reason and ends in the same 0, so only the log tells the failures apart.
 */
#include "platform/sensors/accelerometer_caps.h"

#include <exception>
#include <string>

#include "platform/log/log.h"

namespace kx::platform {

float QueryAccelerometerMaxRange(IAccelerometerCapsBridge* bridge) {
  if (!bridge) {
    log::Error("[AccelerometerCaps] QueryAccelerometerMaxRange - No Java bridge");
    return 0;
  }
  try {
    JavaObjectRef activity = bridge->CurrentActivity();
    if (!activity) {
      log::Error("[AccelerometerCaps] QueryAccelerometerMaxRange - No current activity");
      return 0;
    }
    // Declared after the activity and so destroyed before it: the plug-in goes first, then this
    // reference to its context.
    std::unique_ptr<IAccelerometerCaps> caps = bridge->NewAccelerometerCaps(kAccelerometerCapsClass);
    if (!caps) {
      log::Error("[AccelerometerCaps] QueryAccelerometerMaxRange - The plug-in could not be created");
      return 0;
    }
    caps->setContext(activity);
    return caps->getAccelerometerMaxRange();
  } catch (const std::exception& e) {
    log::Error(std::string("[AccelerometerCaps] QueryAccelerometerMaxRange - ") + e.what());
  } catch (...) {
    log::Error("[AccelerometerCaps] QueryAccelerometerMaxRange - Unknown failure");
  }
  return 0;
}

}  // namespace kx::platform
