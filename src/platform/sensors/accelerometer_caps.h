// The device-capabilities plug-in of the Android build, which alone knows the
// accelerometer's maximum range there. The Java side is reached through
// IAccelerometerCapsBridge so that the query itself can run (and be tested)
// anywhere.
#pragma once

#include <memory>
#include <string_view>

namespace kx::platform {

// A Java object reference held for the app; released when the last copy goes.
using JavaObjectRef = std::shared_ptr<void>;

inline constexpr std::string_view kAccelerometerCapsClass = "com.corvana.kinexa.phone.devicecaps.AccelerometerCaps";

// One plug-in object ("new AccelerometerCaps()").
class IAccelerometerCaps {
 public:
  virtual ~IAccelerometerCaps() = default;
  virtual void setContext(const JavaObjectRef& activity) = 0;
  virtual float getAccelerometerMaxRange() = 0;
};

// What the query needs from the Java bridge. Each call may throw.
class IAccelerometerCapsBridge {
 public:
  virtual ~IAccelerometerCapsBridge() = default;
  // The static member "currentActivity" of the engine's player class.
  virtual JavaObjectRef CurrentActivity() = 0;
  // A new plug-in object of `className`, made without constructor arguments.
  virtual std::unique_ptr<IAccelerometerCaps> NewAccelerometerCaps(std::string_view className) = 0;
};

// Creates the plug-in object, hands it the current activity and returns its
// answer unchanged. The plug-in object and the activity reference are
// released before returning. Never throws: any failure on the way (no
// bridge, no activity, no plug-in, an exception) gives 0.
float QueryAccelerometerMaxRange(IAccelerometerCapsBridge* bridge);

}  // namespace kx::platform
