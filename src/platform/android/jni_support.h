// The Java virtual machine as the Android layer reaches it: the process's
// VM, an environment for whichever thread is calling (attached on demand and
// detached again by the scope that attached it), global references released
// exactly once, Java exceptions turned into a logged failure, and texts
// converted between the app's UTF-8 and Java's UTF-16 strings.
//
// Every call into Java goes through these helpers so that no caller forgets
// an exception check: JNI calls made with an exception pending are undefined
// behaviour, and an uncaught one kills the app.
//
// Threading: any thread. SetJavaVm is called once, before any other use (from
// JNI_OnLoad on the phone, from a test after creating its VM).
#pragma once

#include <jni.h>

#include <memory>
#include <string>
#include <string_view>

namespace kx::platform::android {

// The VM, and the class loader of the app's classes. Native threads attached
// later see only the system class loader, so app classes are loaded through
// the one captured here, on a thread that knows them.
void SetJavaVm(JavaVM* vm, JNIEnv* env);
JavaVM* GetJavaVm();

// The calling thread's environment for as long as the scope lives. A thread
// that was not attached is attached here and detached when the scope ends;
// an attached thread (the app's Java threads, an outer scope) is left alone.
class ScopedJniEnv {
 public:
  ScopedJniEnv();
  ~ScopedJniEnv();
  ScopedJniEnv(const ScopedJniEnv&) = delete;
  ScopedJniEnv& operator=(const ScopedJniEnv&) = delete;

  // Null when there is no VM or the thread could not be attached.
  JNIEnv* get() const { return env_; }
  JNIEnv* operator->() const { return env_; }
  explicit operator bool() const { return env_ != nullptr; }

 private:
  JNIEnv* env_ = nullptr;
  bool attachedHere_ = false;
};

// Local references made inside a loop are freed at each turn.
class LocalFrame {
 public:
  LocalFrame(JNIEnv* env, jint capacity);
  ~LocalFrame();
  LocalFrame(const LocalFrame&) = delete;
  LocalFrame& operator=(const LocalFrame&) = delete;
  bool ok() const { return ok_; }

 private:
  JNIEnv* env_;
  bool ok_;
};

// A global reference shared by copies and deleted once, when the last copy
// goes, from whatever thread that is.
using GlobalRef = std::shared_ptr<std::remove_pointer_t<jobject>>;
GlobalRef MakeGlobalRef(JNIEnv* env, jobject local);

// True (after logging "[Android] <what> - Java exception: <text>" and
// clearing it) when a Java exception is pending.
bool CheckException(JNIEnv* env, std::string_view what);

// A class of the app or the platform by its dotted name, as a global
// reference; null (logged) when it is missing.
GlobalRef FindAppClass(JNIEnv* env, std::string_view dottedName);

// Text conversion through UTF-16, so that characters outside the basic plane
// (emoji) and NUL survive, which the VM's "modified UTF-8" functions would
// encode differently. Invalid UTF-8 input becomes U+FFFD.
jstring NewJavaString(JNIEnv* env, std::string_view utf8);
std::string ToUtf8(JNIEnv* env, jstring text);

}  // namespace kx::platform::android
