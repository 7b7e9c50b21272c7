/*
 * Asks the activity for its "vibrator" service and calls vibrate on it, stopping at the first step
 * that yields nothing. The local frame releases the name and the service object on return.
 */
#include "platform/android/android_vibration.h"

#include "platform/android/android_activity.h"
#include "platform/android/java_calls.h"

namespace kx::platform::android {

void AndroidVibration::Vibrate(int milliseconds) {
  ScopedJniEnv env;
  if (!env) return;
  GlobalRef activity = CurrentActivity(env.get());
  if (!activity) return;
  LocalFrame frame(env.get(), 4);
  if (!frame.ok()) return;
  jstring name = NewJavaString(env.get(), "vibrator");
  if (!name) return;
  jvalue args[1];
  args[0].l = name;
  jobject vibrator = CallObject(env.get(), static_cast<jobject>(activity.get()),
                                {"getSystemService", "(Ljava/lang/String;)Ljava/lang/Object;"}, args);
  if (!vibrator) return;
  // The slot that held the name is reused; "(J)V" reads a 64-bit long, so the value must go into
  // the j member.
  args[0].j = milliseconds;
  CallVoid(env.get(), vibrator, {"vibrate", "(J)V"}, args);
}

}  // namespace kx::platform::android
