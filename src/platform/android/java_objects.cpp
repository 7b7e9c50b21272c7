/*
 * Registers native methods on a Java class and constructs Java objects, checking for a Java
 * exception after the JNI calls so that none stays pending for the caller.
 */
#include "platform/android/java_objects.h"

#include <string>

#include "platform/log/log.h"

namespace kx::platform::android {

bool RegisterNativeMethods(JNIEnv* env, jclass cls, const JNINativeMethod* methods, size_t count,
                           std::string_view what) {
  if (!env || !cls) return false;
  const bool registered = env->RegisterNatives(cls, methods, static_cast<jint>(count)) == JNI_OK;
  // The exception is tested before the result, because a refused registration normally leaves one
  // pending. The log line below covers a refusal that threw nothing.
  if (CheckException(env, std::string(what) + ".RegisterNatives")) return false;
  if (!registered) log::Error("[Android] " + std::string(what) + " - The native methods could not be registered");
  return registered;
}

GlobalRef NewJavaObject(JNIEnv* env, jclass cls, const char* signature, const jvalue* args, std::string_view what) {
  if (!env || !cls) return nullptr;
  const std::string name = std::string(what) + ".<init>";
  jmethodID constructor = env->GetMethodID(cls, "<init>", signature);
  if (CheckException(env, name) || !constructor) return nullptr;
  jobject local = env->NewObjectA(cls, constructor, args);
  if (CheckException(env, name) || !local) return nullptr;
  GlobalRef global = MakeGlobalRef(env, local);
  // The global reference keeps the object alive, so the local one can go at once instead of
  // filling the thread's local reference table.
  env->DeleteLocalRef(local);
  return global;
}

}  // namespace kx::platform::android
