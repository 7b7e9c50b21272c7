// The phone's system toast: the app's ToastPresenter class makes an
// android.widget.Toast for the current activity (short duration) on the
// activity's UI thread, where the framework wants it, and shows it. A
// missing class or activity, or a Java exception, is logged and the toast
// skipped.
//
// Threading: any thread (through ScopedJniEnv); the app calls it from the
// frame thread.
#pragma once

#include <string>

namespace kx::platform::android {

inline constexpr char kToastPresenterClass[] = "com.corvana.kinexa.phone.ToastPresenter";

void ShowAndroidToast(const std::string& text);

}  // namespace kx::platform::android
