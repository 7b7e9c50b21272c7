/*
 * Every answer is fetched afresh from Java, with nothing cached here. The two locale codes share
 * one helper and differ only in the method name, while the time zone takes two calls, first for
 * the default zone object and then for its id.
 */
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

std::optional<std::string> AndroidTimeZoneId() {
  ScopedJniEnv env;
  if (!env) return std::nullopt;
  GlobalRef cls = FindAppClass(env.get(), "java.util.TimeZone");
  if (!cls) return std::nullopt;
  // Two slots cover the two local references made below, the zone and its id string. The frame
  // drops them on every return path, after ToUtf8 has built the result.
  LocalFrame frame(env.get(), 2);
  if (!frame.ok()) return std::nullopt;
  jobject zone = CallStaticObject(env.get(), static_cast<jclass>(cls.get()), {"getDefault", "()Ljava/util/TimeZone;"});
  if (!zone) return std::nullopt;
  jobject id = CallObject(env.get(), zone, {"getID", "()Ljava/lang/String;"});
  if (!id) return std::nullopt;
  return ToUtf8(env.get(), static_cast<jstring>(id));
}

}  // namespace kx::platform::android
