// Puts the phone's implementations in place of the desktop stand-ins, once,
// when the native library is loaded: the app's folders, the locale plug-in
// and the time zone, the vibrator, the platform discovery plug-in, the
// mobile toolkit, network reachability, the Wi-Fi settings, the browser,
// quitting, the device's details, the push plug-in behind
// NotificationsManager, the system toast, the on-screen keyboard, the
// accelerometer (whose range is AndroidAccelerometerMaxRange) and the video
// player. Sound needs nothing
// here: SDL's audio, which the desktop uses too, has its own Android output.
//
// Threading: InstallAndroidPlatform on the thread that loads the library,
// before the engine starts.
#pragma once

#include <jni.h>

namespace kx::platform::android {

void InstallAndroidPlatform(JavaVM* vm, JNIEnv* env);

// The device-capabilities plug-in's answer; 0 when it cannot be asked.
float AndroidAccelerometerMaxRange();

}  // namespace kx::platform::android
