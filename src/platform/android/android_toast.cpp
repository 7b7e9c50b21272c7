/*
 * Shows a text as a toast through one static Java call. Each step needs what the one before it
 * produced, so the first that yields nothing ends the call and no toast appears.
 */
#include "platform/android/android_toast.h"

#include "platform/android/android_activity.h"
#include "platform/android/java_calls.h"
#include "platform/android/jni_support.h"

namespace kx::platform::android {

void ShowAndroidToast(const std::string& text) {
  ScopedJniEnv env;
  if (!env) return;
  GlobalRef presenter = FindAppClass(env.get(), kToastPresenterClass);
  if (!presenter) return;
  GlobalRef activity = CurrentActivity(env.get());
  if (!activity) return;
  LocalFrame frame(env.get(), 2);
  if (!frame.ok()) return;
  jstring javaText = NewJavaString(env.get(), text);
  if (!javaText) return;
  // The order follows the signature of "show": the Activity first, then the String.
  jvalue args[2];
  args[0].l = static_cast<jobject>(activity.get());
  args[1].l = javaText;
  CallStaticVoid(env.get(), static_cast<jclass>(presenter.get()),
                 {"show", "(Landroid/app/Activity;Ljava/lang/String;)V"}, args);
}

}  // namespace kx::platform::android
