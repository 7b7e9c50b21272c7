#include "platform/android/android_locale_info.h"

#include "platform/android/java_calls.h"

namespace kx::platform::android {
namespace {

std::string CallLocale(const char* method) {
  ScopedJniEnv env;
  if (!env) return {};
  GlobalRef cls = FindAppClass(env.get(), kLocaleInfoClass);
  if (!cls) return {};
  return CallStaticString(env.get(), static_cast<jclass>(cls.get()), {method, "()Ljava/lang/String;"}).value_or("");
}

}  // namespace

std::string AndroidLocaleInfo::getLanguage() { return CallLocale("getLanguage"); }
std::string AndroidLocaleInfo::getCountry() { return CallLocale("getCountry"); }

}  // namespace kx::platform::android
