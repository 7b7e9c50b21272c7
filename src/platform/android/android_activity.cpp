/*
 * Finds the activity through JNI by reading a static field of the configured player class, afresh
 * at each call. The class name is shared state guarded by gMutex.
 */
#include "platform/android/android_activity.h"

#include <mutex>

#include "platform/log/log.h"

namespace kx::platform::android {
namespace {

std::mutex gMutex;
std::string gPlayerClass = kDefaultPlayerClass;

}  // namespace

void SetPlayerClass(std::string dottedName) {
  std::lock_guard lock(gMutex);
  gPlayerClass = std::move(dottedName);
}

std::string PlayerClass() {
  std::lock_guard lock(gMutex);
  // Returns a copy, so the lock is not held during the Java lookup that uses the name.
  return gPlayerClass;
}

GlobalRef CurrentActivity(JNIEnv* env) {
  if (!env) return nullptr;
  GlobalRef player = FindAppClass(env, PlayerClass());
  if (!player) return nullptr;
  auto playerClass = static_cast<jclass>(player.get());
  jfieldID field = env->GetStaticFieldID(playerClass, "currentActivity", "Landroid/app/Activity;");
  if (CheckException(env, "CurrentActivity") || !field) return nullptr;
  jobject activity = env->GetStaticObjectField(playerClass, field);
  if (CheckException(env, "CurrentActivity")) return nullptr;
  if (!activity) {
    log::Error("[Android] CurrentActivity - The player class has no current activity");
    return nullptr;
  }
  // A local reference is good only on this thread, so callers get a global one.
  GlobalRef global = MakeGlobalRef(env, activity);
  env->DeleteLocalRef(activity);
  return global;
}

}  // namespace kx::platform::android
