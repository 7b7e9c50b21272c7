// The app on the phone: the native library that the SDL activity loads. The
// Java VM hands itself over when the library is loaded, which is when the
// phone's facilities replace the desktop stand-ins; SDL then calls SDL_main
// on its own thread, which runs the same app as the desktop window.
#include <jni.h>

#include <string>
#include <vector>

#include "app/shell/shell_app.h"
#include "platform/android/android_platform.h"

extern "C" JNIEXPORT jint JNI_OnLoad(JavaVM* vm, void* /*reserved*/) {
  void* env = nullptr;
  if (vm->GetEnv(&env, JNI_VERSION_1_6) != JNI_OK) return JNI_ERR;
  kx::platform::android::InstallAndroidPlatform(vm, static_cast<JNIEnv*>(env));
  return JNI_VERSION_1_6;
}

extern "C" JNIEXPORT int SDL_main(int /*argc*/, char** /*argv*/) {
  // The phone's app has no command line: it opens on the landing screen.
  return kx::shell::ShellMain(std::vector<std::string>{"--lan"});
}
