// Making the app's Java helper objects: their native methods registered
// (the app's classes are not found by the VM's own lookup of native
// symbols, and registering keeps the C++ names free), and a new object as a
// global reference.
//
// Threading: the caller's thread, with its environment.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/android/jni_support.h"

namespace kx::platform::android {

// False (logged) when the VM refused one of them.
bool RegisterNativeMethods(JNIEnv* env, jclass cls, const JNINativeMethod* methods, size_t count,
                           std::string_view what);

// new cls(args) through the constructor of `signature`; null (logged) when it
// is missing or threw.
GlobalRef NewJavaObject(JNIEnv* env, jclass cls, const char* signature, const jvalue* args, std::string_view what);

}  // namespace kx::platform::android
