/*
 * Creates the Java plug-in object and forwards calls to it, turning failures into
 * std::runtime_error. NewAccelerometerCaps looks up the class, its constructor and both method ids
 * once; JavaAccelerometerCaps keeps the ids and a global reference for later calls. Each call
 * takes its own ScopedJniEnv, so no JNIEnv is stored.
 */
#include "platform/android/android_accelerometer_caps.h"

#include <stdexcept>
#include <string>

#include "platform/android/android_activity.h"
#include "platform/android/jni_support.h"

namespace kx::platform::android {
namespace {

[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error(what); }

// The pointer belongs to the caller's ScopedJniEnv, which must stay in scope while it is used.
JNIEnv* RequireEnv(const ScopedJniEnv& env) {
  if (!env) Fail("no Java environment");
  return env.get();
}

class JavaAccelerometerCaps final : public IAccelerometerCaps {
 public:
  JavaAccelerometerCaps(GlobalRef object, jmethodID setContext, jmethodID getMaxRange)
      : object_(std::move(object)), setContext_(setContext), getMaxRange_(getMaxRange) {}

  void setContext(const JavaObjectRef& activity) override {
    ScopedJniEnv scoped;
    JNIEnv* env = RequireEnv(scoped);
    env->CallVoidMethod(object_.get(), setContext_, static_cast<jobject>(activity.get()));
    if (CheckException(env, "AccelerometerCaps.setContext")) Fail("setContext threw");
  }

  float getAccelerometerMaxRange() override {
    ScopedJniEnv scoped;
    JNIEnv* env = RequireEnv(scoped);
    const jfloat range = env->CallFloatMethod(object_.get(), getMaxRange_);
    // The value of a Java call that threw means nothing, so the exception is checked before range
    // is returned.
    if (CheckException(env, "AccelerometerCaps.getAccelerometerMaxRange")) Fail("getAccelerometerMaxRange threw");
    return range;
  }

 private:
  // Holding the object also keeps its class loaded, and the two method ids are valid only as long
  // as that.
  GlobalRef object_;
  jmethodID setContext_;
  jmethodID getMaxRange_;
};

}  // namespace

JavaObjectRef AndroidAccelerometerCapsBridge::CurrentActivity() {
  ScopedJniEnv scoped;
  // The namespace is spelled out because this method's own name would hide the free function.
  return android::CurrentActivity(RequireEnv(scoped));
}

std::unique_ptr<IAccelerometerCaps> AndroidAccelerometerCapsBridge::NewAccelerometerCaps(std::string_view className) {
  ScopedJniEnv scoped;
  JNIEnv* env = RequireEnv(scoped);
  GlobalRef type = FindAppClass(env, className);
  if (!type) Fail("no class " + std::string(className));
  auto cls = static_cast<jclass>(type.get());
  jmethodID constructor = env->GetMethodID(cls, "<init>", "()V");
  jmethodID setContext = env->GetMethodID(cls, "setContext", "(Landroid/content/Context;)V");
  jmethodID getMaxRange = env->GetMethodID(cls, "getAccelerometerMaxRange", "()F");
  if (CheckException(env, "AccelerometerCaps") || !constructor || !setContext || !getMaxRange)
    Fail("the plug-in lacks a method");
  jobject object = env->NewObject(cls, constructor);
  if (CheckException(env, "AccelerometerCaps.<init>") || !object) Fail("the plug-in could not be made");
  // The global reference is made before the local one goes, so the object can outlive this call.
  GlobalRef global = MakeGlobalRef(env, object);
  env->DeleteLocalRef(object);
  return std::make_unique<JavaAccelerometerCaps>(std::move(global), setContext, getMaxRange);
}

}  // namespace kx::platform::android
