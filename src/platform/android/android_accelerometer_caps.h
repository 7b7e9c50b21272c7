// The device-capabilities plug-in reached through the Java VM: the current
// activity, and a plug-in object whose calls go to its Java methods
// setContext(Context) and getAccelerometerMaxRange(). A Java exception or a
// missing class or method throws, which QueryAccelerometerMaxRange turns
// into 0.
//
// Threading: any thread; the plug-in object holds a global reference and
// releases it once.
#pragma once

#include "platform/sensors/accelerometer_caps.h"

namespace kx::platform::android {

class AndroidAccelerometerCapsBridge final : public IAccelerometerCapsBridge {
 public:
  JavaObjectRef CurrentActivity() override;
  std::unique_ptr<IAccelerometerCaps> NewAccelerometerCaps(std::string_view className) override;
};

}  // namespace kx::platform::android
