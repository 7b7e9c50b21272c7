// The app's current activity, as the engine's player class publishes it in
// its static field "currentActivity". Every plug-in that needs a context
// (discovery, device capabilities, mobile toolkit, vibration, the SDK's
// Java bridge) takes it from here.
//
// Threading: any thread (through ScopedJniEnv).
#pragma once

#include <string>

#include "platform/android/jni_support.h"

namespace kx::platform::android {

// The engine's player class, dotted. Its static field "currentActivity" is of
// type android.app.Activity.
inline constexpr char kDefaultPlayerClass[] = "com.corvana.kinexa.phone.ControllerActivity";
void SetPlayerClass(std::string dottedName);
std::string PlayerClass();

// Null (logged) when the class, the field or the activity is missing.
GlobalRef CurrentActivity(JNIEnv* env);

}  // namespace kx::platform::android
