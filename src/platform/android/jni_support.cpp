/*
 * Keeps the process's VM and the app's class loader, and builds the other JNI helpers on them.
 * SetJavaVm stores both; ScopedJniEnv then turns the stored VM into an environment for the calling
 * thread, and the deleter of a GlobalRef opens such a scope of its own. FindAppClass asks the
 * stored loader first and the VM's own lookup second. Failures pass through CheckException, which
 * clears the Java exception before it calls into Java for the description.
 */
#include "platform/android/jni_support.h"

#include <atomic>
#include <mutex>
#include <vector>

#include "platform/log/log.h"
#include "platform/text/utf8.h"

namespace kx::platform::android {
namespace {

std::atomic<JavaVM*> gVm{nullptr};
// Guards gClassLoader and gLoadClass as a pair. gVm is atomic instead, so attaching a thread never
// waits for a class being loaded.
std::mutex gLoaderMutex;
jobject gClassLoader = nullptr;        // global reference
// A method ID is not a reference, so it needs no release.
jmethodID gLoadClass = nullptr;

// FindClass wants "java/lang/String" where loadClass takes "java.lang.String".
std::string DottedToSlashed(std::string_view dotted) {
  std::string slashed(dotted);
  for (char& c : slashed)
    if (c == '.') c = '/';
  return slashed;
}

}  // namespace

void SetJavaVm(JavaVM* vm, JNIEnv* env) {
  // Stored before the environment is looked at, so a null environment or a failed loader lookup
  // still leaves the VM usable. FindAppClass then has just FindClass to rely on.
  gVm = vm;
  if (!env) return;
  // The loader of this very class is the app's loader: the class is found
  // through the calling thread, which knows the app's classes.
  jclass threadClass = env->FindClass("java/lang/Thread");
  if (CheckException(env, "SetJavaVm") || !threadClass) return;
  jmethodID currentThread = env->GetStaticMethodID(threadClass, "currentThread", "()Ljava/lang/Thread;");
  jmethodID getLoader = env->GetMethodID(threadClass, "getContextClassLoader", "()Ljava/lang/ClassLoader;");
  if (CheckException(env, "SetJavaVm") || !currentThread || !getLoader) return;
  jobject thread = env->CallStaticObjectMethod(threadClass, currentThread);
  jobject loader = thread ? env->CallObjectMethod(thread, getLoader) : nullptr;
  if (CheckException(env, "SetJavaVm") || !loader) return;
  jclass loaderClass = env->FindClass("java/lang/ClassLoader");
  jmethodID loadClass =
      loaderClass ? env->GetMethodID(loaderClass, "loadClass", "(Ljava/lang/String;)Ljava/lang/Class;") : nullptr;
  if (CheckException(env, "SetJavaVm") || !loadClass) return;
  std::lock_guard lock(gLoaderMutex);
  if (gClassLoader) env->DeleteGlobalRef(gClassLoader);
  // The local reference ends with this native call, while later calls on other threads need the
  // loader, hence a global one.
  gClassLoader = env->NewGlobalRef(loader);
  gLoadClass = loadClass;
}

JavaVM* GetJavaVm() { return gVm.load(); }

ScopedJniEnv::ScopedJniEnv() {
  JavaVM* vm = gVm.load();
  if (!vm) return;
  void* env = nullptr;
  // Inside an outer scope on the same thread this reports JNI_OK, so attachedHere_ stays false and
  // the outer scope alone detaches.
  const jint state = vm->GetEnv(&env, JNI_VERSION_1_6);
  if (state == JNI_OK) {
    env_ = static_cast<JNIEnv*>(env);
    return;
  }
  // Other states, such as an unsupported JNI version, cannot be cured by attaching; env_ stays
  // null.
  if (state != JNI_EDETACHED) return;
  JavaVMAttachArgs args{JNI_VERSION_1_6, const_cast<char*>("kx-native"), nullptr};
  if (vm->AttachCurrentThread(&env, &args) != JNI_OK) {
    log::Error("[Android] ScopedJniEnv - Could not attach the thread to the Java VM");
    return;
  }
  env_ = static_cast<JNIEnv*>(env);
  attachedHere_ = true;
}

ScopedJniEnv::~ScopedJniEnv() {
  if (attachedHere_) gVm.load()->DetachCurrentThread();
}

// A failed push leaves an OutOfMemoryError pending, which is cleared here. ok_ records whether
// there is a frame to pop.
LocalFrame::LocalFrame(JNIEnv* env, jint capacity) : env_(env), ok_(env && env->PushLocalFrame(capacity) == 0) {
  if (env && !ok_) CheckException(env, "LocalFrame");
}

LocalFrame::~LocalFrame() {
  // Popping frees the local references made since the push, so an object that must outlive the
  // scope needs a global reference first.
  if (ok_) env_->PopLocalFrame(nullptr);
}

GlobalRef MakeGlobalRef(JNIEnv* env, jobject local) {
  if (!env || !local) return nullptr;
  jobject global = env->NewGlobalRef(local);
  if (!global) return nullptr;
  return GlobalRef(global, [](jobject ref) {
    // The last copy may go on a thread that was never attached, so the deleter gets its own
    // environment rather than keeping the creator's, which is valid on that thread only.
    ScopedJniEnv scoped;
    if (scoped) scoped->DeleteGlobalRef(ref);
  });
}

bool CheckException(JNIEnv* env, std::string_view what) {
  if (!env || !env->ExceptionCheck()) return false;
  // The throwable is fetched before the clear, which would lose it, and the clear comes before
  // FindClass, which may not be called with an exception pending.
  jthrowable thrown = env->ExceptionOccurred();
  env->ExceptionClear();
  std::string text = "(no description)";
  if (thrown) {
    jclass throwableClass = env->FindClass("java/lang/Throwable");
    jmethodID toString = throwableClass ? env->GetMethodID(throwableClass, "toString", "()Ljava/lang/String;") : nullptr;
    if (toString) {
      auto description = static_cast<jstring>(env->CallObjectMethod(thrown, toString));
      if (env->ExceptionCheck()) {
        env->ExceptionClear();
      } else if (description) {
        text = ToUtf8(env, description);
        env->DeleteLocalRef(description);
      }
    } else {
      // A failed lookup of the class or method throws an exception of its own, which must not
      // outlive this function.
      env->ExceptionClear();
    }
    if (throwableClass) env->DeleteLocalRef(throwableClass);
    env->DeleteLocalRef(thrown);
  }
  log::Error("[Android] " + std::string(what) + " - Java exception: " + text);
  return true;
}

GlobalRef FindAppClass(JNIEnv* env, std::string_view dottedName) {
  if (!env) return nullptr;
  jobject found = nullptr;
  {
    // Held through the loadClass call, so that SetJavaVm cannot delete the loader's global
    // reference while it is in use.
    std::lock_guard lock(gLoaderMutex);
    if (gClassLoader && gLoadClass) {
      jstring name = NewJavaString(env, dottedName);
      if (name) {
        found = env->CallObjectMethod(gClassLoader, gLoadClass, name);
        env->DeleteLocalRef(name);
      }
      if (env->ExceptionCheck()) {
        // Not the app's: the system's classes are found below.
        env->ExceptionClear();
        found = nullptr;
      }
    }
  }
  if (!found) {
    found = env->FindClass(DottedToSlashed(dottedName).c_str());
    if (env->ExceptionCheck()) {
      env->ExceptionClear();
      found = nullptr;
    }
  }
  if (!found) {
    log::Error("[Android] FindAppClass - No class " + std::string(dottedName));
    return nullptr;
  }
  GlobalRef global = MakeGlobalRef(env, found);
  env->DeleteLocalRef(found);
  return global;
}

jstring NewJavaString(JNIEnv* env, std::string_view utf8) {
  std::vector<jchar> units;
  // Enough for valid text: one to three UTF-8 bytes give one UTF-16 unit, and four give two.
  units.reserve(utf8.size());
  for (size_t pos = 0; pos < utf8.size();) {
    const text::CodePoint cp = text::DecodeOne(utf8, pos);
    pos += cp.length;
    char32_t v = cp.value;
    if (v >= 0x10000) {
      // U+1F600 leaves 0xF600 here. Its upper bits, 0x3D, give 0xD83D and its lower ten, 0x200,
      // give 0xDE00.
      v -= 0x10000;
      units.push_back(static_cast<jchar>(0xD800 + (v >> 10)));
      units.push_back(static_cast<jchar>(0xDC00 + (v & 0x3FF)));
    } else {
      units.push_back(static_cast<jchar>(v));
    }
  }
  jstring out = env->NewString(units.data(), static_cast<jsize>(units.size()));
  if (CheckException(env, "NewJavaString")) return nullptr;
  return out;
}

std::string ToUtf8(JNIEnv* env, jstring text) {
  if (!env || !text) return {};
  const jsize length = env->GetStringLength(text);
  const jchar* units = env->GetStringChars(text, nullptr);
  if (!units) {
    CheckException(env, "ToUtf8");
    return {};
  }
  std::string out;
  out.reserve(static_cast<size_t>(length));
  for (jsize i = 0; i < length; ++i) {
    char32_t v = units[i];
    if (v >= 0xD800 && v <= 0xDBFF && i + 1 < length && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      // The reverse of NewJavaString: 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
      // The extra increment skips the second half.
      v = 0x10000 + ((v - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      ++i;
    } else if (v >= 0xD800 && v <= 0xDFFF) {
      v = text::kReplacementCharacter;  // a lone half of a pair
    }
    text::AppendUtf8(out, v);
  }
  // The units may be a copy or pinned memory, so they are released after the last read.
  env->ReleaseStringChars(text, units);
  return out;
}

}  // namespace kx::platform::android
