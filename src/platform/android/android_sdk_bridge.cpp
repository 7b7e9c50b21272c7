/*
 * Finds the bridge class and the current activity, then passes the activity to the bridge's static
 * method and returns its integer.
 */
#include "platform/android/android_sdk_bridge.h"

#include "platform/android/android_activity.h"
#include "platform/android/java_calls.h"

namespace kx::platform::android {

int32_t InjectActivityIntoSdkBridge() {
  ScopedJniEnv env;
  if (!env) return -1;
  GlobalRef bridge = FindAppClass(env.get(), kSdkJavaBridgeClass);
  // The activity is requested only once the class is found, so the single null check below covers
  // both failures.
  GlobalRef activity = bridge ? CurrentActivity(env.get()) : nullptr;
  if (!activity) return -1;
  jvalue args[1];
  args[0].l = static_cast<jobject>(activity.get());
  return CallStaticInt(env.get(), static_cast<jclass>(bridge.get()),
                       {"injectActivityJava", "(Landroid/app/Activity;)I"}, args)
      .value_or(-1);
}

}  // namespace kx::platform::android
