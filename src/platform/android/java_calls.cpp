/*
 * Wraps JNI calls in one pattern: look up the method by name and signature, call it, then check
 * for an exception before the result is used. The lookups are shared by all callers, primitive
 * results pass through two templates, and strings pass through TakeString. Failure comes back as
 * nullopt, false or null, so callers need no exception handling of their own. The array variants
 * of the JNI functions are used, so the members set in the jvalue array must match the signature,
 * which nothing here verifies.
 */
#include "platform/android/java_calls.h"

namespace kx::platform::android {
namespace {

// A failed lookup returns null and also leaves a Java exception pending, with which most JNI
// functions must not be called. The check therefore belongs directly after the lookup.
jmethodID StaticMethod(JNIEnv* env, jclass cls, JavaMethod method) {
  if (!env || !cls) return nullptr;
  jmethodID id = env->GetStaticMethodID(cls, method.name, method.signature);
  if (CheckException(env, method.name)) return nullptr;
  return id;
}

// Looks the method up in the object's runtime class, so a jobject typed only as Object works, as
// with a system service. The class reference is dropped at once; DeleteLocalRef is among the calls
// permitted while an exception is pending.
jmethodID Method(JNIEnv* env, jobject object, JavaMethod method) {
  if (!env || !object) return nullptr;
  jclass cls = env->GetObjectClass(object);
  jmethodID id = cls ? env->GetMethodID(cls, method.name, method.signature) : nullptr;
  if (cls) env->DeleteLocalRef(cls);
  if (CheckException(env, method.name)) return nullptr;
  return id;
}

// The Java call has already run when this is entered, as its result is an argument, so the
// exception check comes first. A null String becomes an empty string, which keeps it apart from
// the nullopt of a failure. The local reference is consumed here.
std::optional<std::string> TakeString(JNIEnv* env, jobject result, const char* what) {
  if (CheckException(env, what)) return std::nullopt;
  if (!result) return std::string();
  std::string text = ToUtf8(env, static_cast<jstring>(result));
  env->DeleteLocalRef(result);
  return text;
}

// One primitive-returning call, through the environment's matching function.
template <class Result>
std::optional<Result> CallStaticValue(JNIEnv* env, jclass cls, JavaMethod method, const jvalue* args,
                                      Result (JNIEnv::*call)(jclass, jmethodID, const jvalue*)) {
  jmethodID id = StaticMethod(env, cls, method);
  if (!id) return std::nullopt;
  // After an exception this value means nothing, so it is returned only once the check has passed.
  const Result result = (env->*call)(cls, id, args);
  if (CheckException(env, method.name)) return std::nullopt;
  return result;
}

// The instance counterpart of CallStaticValue; the member pointer passed in selects the JNI
// function and with it the result type.
template <class Result>
std::optional<Result> CallValue(JNIEnv* env, jobject object, JavaMethod method, const jvalue* args,
                                Result (JNIEnv::*call)(jobject, jmethodID, const jvalue*)) {
  jmethodID id = Method(env, object, method);
  if (!id) return std::nullopt;
  const Result result = (env->*call)(object, id, args);
  if (CheckException(env, method.name)) return std::nullopt;
  return result;
}

}  // namespace

std::optional<std::string> CallStaticString(JNIEnv* env, jclass cls, JavaMethod method, const jvalue* args) {
  jmethodID id = StaticMethod(env, cls, method);
  if (!id) return std::nullopt;
  return TakeString(env, env->CallStaticObjectMethodA(cls, id, args), method.name);
}

std::optional<bool> CallStaticBool(JNIEnv* env, jclass cls, JavaMethod method, const jvalue* args) {
  auto result = CallStaticValue(env, cls, method, args, &JNIEnv::CallStaticBooleanMethodA);
  if (!result) return std::nullopt;
  return *result == JNI_TRUE;
}

std::optional<double> CallStaticDouble(JNIEnv* env, jclass cls, JavaMethod method, const jvalue* args) {
  return CallStaticValue(env, cls, method, args, &JNIEnv::CallStaticDoubleMethodA);
}

std::optional<int> CallStaticInt(JNIEnv* env, jclass cls, JavaMethod method, const jvalue* args) {
  return CallStaticValue(env, cls, method, args, &JNIEnv::CallStaticIntMethodA);
}

bool CallStaticVoid(JNIEnv* env, jclass cls, JavaMethod method, const jvalue* args) {
  jmethodID id = StaticMethod(env, cls, method);
  if (!id) return false;
  env->CallStaticVoidMethodA(cls, id, args);
  // True means that the method was found and returned without throwing.
  return !CheckException(env, method.name);
}

jobject CallStaticObject(JNIEnv* env, jclass cls, JavaMethod method, const jvalue* args) {
  jmethodID id = StaticMethod(env, cls, method);
  if (!id) return nullptr;
  jobject result = env->CallStaticObjectMethodA(cls, id, args);
  if (CheckException(env, method.name)) return nullptr;
  return result;
}

std::optional<bool> CallBool(JNIEnv* env, jobject object, JavaMethod method, const jvalue* args) {
  auto result = CallValue(env, object, method, args, &JNIEnv::CallBooleanMethodA);
  if (!result) return std::nullopt;
  return *result == JNI_TRUE;
}

std::optional<int> CallInt(JNIEnv* env, jobject object, JavaMethod method, const jvalue* args) {
  return CallValue(env, object, method, args, &JNIEnv::CallIntMethodA);
}

bool CallVoid(JNIEnv* env, jobject object, JavaMethod method, const jvalue* args) {
  jmethodID id = Method(env, object, method);
  if (!id) return false;
  env->CallVoidMethodA(object, id, args);
  return !CheckException(env, method.name);
}

// Null stands both for a failure and for a method that returned null. A result is a local
// reference for the caller to release, by deleting it or through an enclosing LocalFrame.
jobject CallObject(JNIEnv* env, jobject object, JavaMethod method, const jvalue* args) {
  jmethodID id = Method(env, object, method);
  if (!id) return nullptr;
  jobject result = env->CallObjectMethodA(object, id, args);
  if (CheckException(env, method.name)) return nullptr;
  return result;
}

std::optional<std::string> StringField(JNIEnv* env, jobject object, const char* name) {
  if (!env || !object) return std::nullopt;
  jclass cls = env->GetObjectClass(object);
  jfieldID field = cls ? env->GetFieldID(cls, name, "Ljava/lang/String;") : nullptr;
  if (cls) env->DeleteLocalRef(cls);
  // The exception check stands first in the condition so that it runs even when the field is null,
  // which is the very case that leaves an exception pending.
  if (CheckException(env, name) || !field) return std::nullopt;
  return TakeString(env, env->GetObjectField(object, field), name);
}

}  // namespace kx::platform::android
