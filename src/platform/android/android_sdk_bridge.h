// The online SDK's Java bridge: hands the current activity to the static
// "injectActivityJava" of com.corvana.bridge.JavaInterface, whose integer
// result the SDK binding logs. -1 when the bridge, the activity or the call
// fails.
//
// Threading: the frame thread, while the SDK starts.
#pragma once

#include <cstdint>

namespace kx::platform::android {

inline constexpr char kSdkJavaBridgeClass[] = "com.corvana.bridge.JavaInterface";

int32_t InjectActivityIntoSdkBridge();

}  // namespace kx::platform::android
