// Calls of Java methods by name and signature with the exception check that
// every call needs: nothing (logged) when the method is missing or threw.
//
// Threading: the caller's thread, with its environment.
#pragma once

#include <optional>
#include <string>

#include "platform/android/jni_support.h"

namespace kx::platform::android {

struct JavaMethod {
  const char* name;
  const char* signature;
};

// Static methods of `cls`. `args` may be null for methods without arguments.
std::optional<std::string> CallStaticString(JNIEnv* env, jclass cls, JavaMethod method, const jvalue* args = nullptr);
std::optional<bool> CallStaticBool(JNIEnv* env, jclass cls, JavaMethod method, const jvalue* args = nullptr);
std::optional<double> CallStaticDouble(JNIEnv* env, jclass cls, JavaMethod method, const jvalue* args = nullptr);
std::optional<int> CallStaticInt(JNIEnv* env, jclass cls, JavaMethod method, const jvalue* args = nullptr);
bool CallStaticVoid(JNIEnv* env, jclass cls, JavaMethod method, const jvalue* args = nullptr);
// A local reference the caller deletes; null when missing, threw or null.
jobject CallStaticObject(JNIEnv* env, jclass cls, JavaMethod method, const jvalue* args = nullptr);

// Methods of `object`.
std::optional<bool> CallBool(JNIEnv* env, jobject object, JavaMethod method, const jvalue* args = nullptr);
std::optional<int> CallInt(JNIEnv* env, jobject object, JavaMethod method, const jvalue* args = nullptr);
bool CallVoid(JNIEnv* env, jobject object, JavaMethod method, const jvalue* args = nullptr);
jobject CallObject(JNIEnv* env, jobject object, JavaMethod method, const jvalue* args = nullptr);

// A String field of `object`, nothing when missing or not a String.
std::optional<std::string> StringField(JNIEnv* env, jobject object, const char* name);

}  // namespace kx::platform::android
