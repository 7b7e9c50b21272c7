/*
 * Carries each toolkit call to a static Java method through the class reference that the
 * constructor resolves once. The other methods pass Class() on without checking it, which holds
 * because a constructor that fails throws and leaves no object. The token methods choose between
 * two Java overloads, depending on whether an environment is given.
 */
#include "platform/android/android_mobile_toolkit.h"

#include <stdexcept>

#include "platform/android/android_activity.h"
#include "platform/android/java_calls.h"

namespace kx::platform::android {
namespace {

constexpr char kString[] = "()Ljava/lang/String;";

}  // namespace

AndroidMobileToolkit::AndroidMobileToolkit() {
  ScopedJniEnv env;
  if (!env) throw std::runtime_error("no Java environment");
  class_ = FindAppClass(env.get(), kJavaClass);
  if (!class_) throw std::runtime_error(std::string("no class ") + kJavaClass);
  GlobalRef activity = CurrentActivity(env.get());
  if (!activity) throw std::runtime_error("no current activity");
  jfieldID context = env->GetStaticFieldID(Class(), kContextField, kContextFieldSignature);
  // GetStaticFieldID leaves a Java exception pending when the field is missing, so the exception
  // check stands first in the condition and runs even when the id is null.
  if (CheckException(env.get(), "CrvmobileToolkit._ctx") || !context) throw std::runtime_error("no _ctx field");
  // The field is static, so constructing another toolkit object replaces the activity for the
  // whole Java class.
  env->SetStaticObjectField(Class(), context, static_cast<jobject>(activity.get()));
  if (CheckException(env.get(), "CrvmobileToolkit._ctx")) throw std::runtime_error("_ctx could not be set");
}

std::string AndroidMobileToolkit::DeviceUniqueId() {
  ScopedJniEnv env;
  return env ? CallStaticString(env.get(), Class(), {kDeviceUniqueIdMethod, kString}).value_or("") : "";
}

std::string AndroidMobileToolkit::UserAgent() {
  ScopedJniEnv env;
  return env ? CallStaticString(env.get(), Class(), {kUserAgentMethod, kString}).value_or("") : "";
}

std::string AndroidMobileToolkit::NetworkCountry() {
  ScopedJniEnv env;
  return env ? CallStaticString(env.get(), Class(), {kNetworkCountryMethod, kString}).value_or("") : "";
}

double AndroidMobileToolkit::NetworkTime() {
  ScopedJniEnv env;
  // A failed call and a Java answer of 0 look the same to the caller.
  return env ? CallStaticDouble(env.get(), Class(), {kNetworkTimeMethod, "()D"}).value_or(0) : 0;
}

std::string AndroidMobileToolkit::GetAccessToken(std::optional<uint8_t> environment) {
  ScopedJniEnv env;
  if (!env) return {};
  // Only an absent environment takes the overload without a parameter; environment 0 is a value
  // and goes to the byte overload.
  if (!environment) return CallStaticString(env.get(), Class(), {kAccessTokenGetMethod, kString}).value_or("");
  jvalue args[1];
  // A Java byte is signed, so the bits are kept but not the number: environment 200 arrives in
  // Java as -56.
  args[0].b = static_cast<jbyte>(*environment);
  return CallStaticString(env.get(), Class(), {kAccessTokenGetMethod, "(B)Ljava/lang/String;"}, args).value_or("");
}

bool AndroidMobileToolkit::SaveAccessToken(std::optional<uint8_t> environment, const std::string& token) {
  ScopedJniEnv env;
  if (!env) return false;
  // The frame frees the token's Java string on every return path below.
  LocalFrame frame(env.get(), 2);
  if (!frame.ok()) return false;
  jstring text = NewJavaString(env.get(), token);
  if (!text) return false;
  jvalue args[2];
  // The argument positions follow the signature: the token is argument 0 here, but argument 1 once
  // the environment byte comes before it.
  if (!environment) {
    args[0].l = text;
    return CallStaticBool(env.get(), Class(), {kAccessTokenSaveMethod, "(Ljava/lang/String;)Z"}, args).value_or(false);
  }
  args[0].b = static_cast<jbyte>(*environment);
  args[1].l = text;
  return CallStaticBool(env.get(), Class(), {kAccessTokenSaveMethod, "(BLjava/lang/String;)Z"}, args).value_or(false);
}

void AndroidMobileToolkit::DeleteAccessToken(std::optional<uint8_t> environment) {
  ScopedJniEnv env;
  if (!env) return;
  if (!environment) {
    CallStaticVoid(env.get(), Class(), {kAccessTokenDeleteMethod, "()V"});
    return;
  }
  jvalue args[1];
  args[0].b = static_cast<jbyte>(*environment);
  CallStaticVoid(env.get(), Class(), {kAccessTokenDeleteMethod, "(B)V"}, args);
}

void AndroidMobileToolkit::InitNetworkCountryAndTime() {
  ScopedJniEnv env;  // attaches this background thread, detaches at the end
  if (!env) return;
  LocalFrame frame(env.get(), 2);
  if (!frame.ok()) return;
  jobject thread = CallStaticObject(env.get(), Class(), {kCountryAndTimeInitMethod, "()Ljava/lang/Thread;"});
  if (!thread) return;
  // The Java method hands back the thread doing the work, and join blocks until that thread ends,
  // so returning normally from the join means the work is over.
  CallVoid(env.get(), thread, {"join", "()V"});
}

}  // namespace kx::platform::android
