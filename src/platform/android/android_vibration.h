// The phone's vibrator: the current activity's "vibrator" system service,
// asked to vibrate for the given milliseconds. A missing service or a Java
// exception is logged and the vibration skipped.
//
// Threading: frame thread only.
#pragma once

#include "platform/haptics/vibration.h"

namespace kx::platform::android {

class AndroidVibration final : public IVibration {
 public:
  void Vibrate(int milliseconds) override;
};

}  // namespace kx::platform::android
