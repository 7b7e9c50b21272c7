/*
 * Answers the engine's device questions and requests by driving Android's own Java classes,
 * keeping no state between calls. Opening the Wi-Fi settings and opening an address both go
 * through StartIntent, and the model and system release through BuildField. Reachability walks
 * from the activity to the connectivity service and on to the active network. The app version
 * comes from the build settings and needs no Java.
 */
#include "platform/android/android_system.h"

#include "platform/android/android_activity.h"
#include "platform/android/java_calls.h"
#include "platform/build_settings.h"
#include "platform/log/log.h"

namespace kx::platform::android {
namespace {

// ConnectivityManager's network types.
constexpr int kTypeMobile = 0;
constexpr int kTypeWifi = 1;
constexpr int kTypeEthernet = 9;

// Starts an activity for a new Intent(action[, Uri.parse(data)]).
bool StartIntent(const char* action, const std::string* data) {
  ScopedJniEnv env;
  if (!env) return false;
  GlobalRef activity = CurrentActivity(env.get());
  if (!activity) return false;
  // The action string, the address string, the Uri and the Intent are local references; the frame
  // releases them on each of the many return paths.
  LocalFrame frame(env.get(), 8);
  if (!frame.ok()) return false;
  GlobalRef intentClass = FindAppClass(env.get(), "android.content.Intent");
  if (!intentClass) return false;
  auto cls = static_cast<jclass>(intentClass.get());
  jobject intent = nullptr;
  jvalue args[2];
  args[0].l = NewJavaString(env.get(), action);
  if (!args[0].l) return false;
  // A null pointer, not an empty string, means that the intent has no data.
  if (data) {
    GlobalRef uriClass = FindAppClass(env.get(), "android.net.Uri");
    if (!uriClass) return false;
    jvalue uriArgs[1];
    uriArgs[0].l = NewJavaString(env.get(), *data);
    if (!uriArgs[0].l) return false;
    args[1].l = CallStaticObject(env.get(), static_cast<jclass>(uriClass.get()),
                                 {"parse", "(Ljava/lang/String;)Landroid/net/Uri;"}, uriArgs);
    if (!args[1].l) return false;
    jmethodID constructor = env->GetMethodID(cls, "<init>", "(Ljava/lang/String;Landroid/net/Uri;)V");
    // GetMethodID throws in Java when the constructor is missing, and a pending exception must be
    // dealt with before most further JNI calls, so it is checked first.
    if (CheckException(env.get(), "Intent.<init>") || !constructor) return false;
    intent = env->NewObjectA(cls, constructor, args);
  } else {
    jmethodID constructor = env->GetMethodID(cls, "<init>", "(Ljava/lang/String;)V");
    if (CheckException(env.get(), "Intent.<init>") || !constructor) return false;
    // args[1] is unset on this path; the one-parameter constructor reads only args[0].
    intent = env->NewObjectA(cls, constructor, args);
  }
  if (CheckException(env.get(), "Intent.<init>") || !intent) return false;
  jvalue start[1];
  start[0].l = intent;
  // True says only that startActivity did not throw. When no app can handle the intent, Android
  // throws ActivityNotFoundException and the result is false.
  return CallVoid(env.get(), static_cast<jobject>(activity.get()),
                  {"startActivity", "(Landroid/content/Intent;)V"}, start);
}

std::string BuildField(const char* className, const char* field) {
  ScopedJniEnv env;
  if (!env) return {};
  GlobalRef cls = FindAppClass(env.get(), className);
  if (!cls) return {};
  // The descriptor is part of the lookup, so this helper reads static String fields only; an int
  // field such as SDK_INT would not be found.
  jfieldID id = env->GetStaticFieldID(static_cast<jclass>(cls.get()), field, "Ljava/lang/String;");
  if (CheckException(env.get(), field) || !id) return {};
  auto value = static_cast<jstring>(env->GetStaticObjectField(static_cast<jclass>(cls.get()), id));
  if (CheckException(env.get(), field) || !value) return {};
  std::string text = ToUtf8(env.get(), value);
  env->DeleteLocalRef(value);
  return text;
}

}  // namespace

NetworkReachability AndroidNetworkReachability::Reachability() const {
  ScopedJniEnv env;
  if (!env) return NetworkReachability::NotReachable;
  GlobalRef activity = CurrentActivity(env.get());
  if (!activity) return NetworkReachability::NotReachable;
  LocalFrame frame(env.get(), 4);
  if (!frame.ok()) return NetworkReachability::NotReachable;
  jvalue args[1];
  // This is the value of Android's Context.CONNECTIVITY_SERVICE.
  args[0].l = NewJavaString(env.get(), "connectivity");
  if (!args[0].l) return NetworkReachability::NotReachable;
  jobject manager = CallObject(env.get(), static_cast<jobject>(activity.get()),
                               {"getSystemService", "(Ljava/lang/String;)Ljava/lang/Object;"}, args);
  // Android returns a null network when none is active, so that ordinary case and a failed call
  // share the check below.
  jobject network =
      manager ? CallObject(env.get(), manager, {"getActiveNetworkInfo", "()Landroid/net/NetworkInfo;"}) : nullptr;
  if (!network) return NetworkReachability::NotReachable;
  // An active network may still be connecting, so its presence alone is not enough.
  if (!CallBool(env.get(), network, {"isConnected", "()Z"}).value_or(false)) return NetworkReachability::NotReachable;
  // The -1 of a failed call matches no case and falls to the default, as does any network type
  // beyond the three listed.
  switch (CallInt(env.get(), network, {"getType", "()I"}).value_or(-1)) {
    case kTypeWifi:
    case kTypeEthernet: return NetworkReachability::ReachableViaLocalAreaNetwork;
    case kTypeMobile: return NetworkReachability::ReachableViaCarrierDataNetwork;
    default: return NetworkReachability::NotReachable;
  }
}

void AndroidWifiSettings::Open() {
  if (!StartIntent("android.settings.WIFI_SETTINGS", nullptr))
    log::Error("[Android] OpenWifiSettings - The Wi-Fi settings could not be opened");
}

void AndroidExternalAddressOpener::Open(const std::string& address) {
  // A VIEW intent goes to whichever app claims the address's scheme, so something like "tel:"
  // would open the dialler; the check has to come before the intent. The log message leaves the
  // address out.
  if (!BrowserAddressOpener::IsWebAddress(address)) {
    log::Error("[Android] OpenExternalAddress - Not a web address, not opened");
    return;
  }
  if (!StartIntent("android.intent.action.VIEW", &address))
    log::Error("[Android] OpenExternalAddress - The browser could not be opened");
}

void AndroidAppQuit::Quit() {
  ScopedJniEnv env;
  if (!env) return;
  GlobalRef activity = CurrentActivity(env.get());
  // finish asks Android to close the activity and then returns, so the code after Quit still runs.
  if (activity) CallVoid(env.get(), static_cast<jobject>(activity.get()), {"finish", "()V"});
}

std::string AndroidDeviceInfo::DeviceModel() const { return BuildField("android.os.Build", "MODEL"); }

std::string AndroidDeviceInfo::OperatingSystem() const {
  // The dollar sign is Java's binary name for the class VERSION nested in Build; a dot there would
  // not be found.
  const std::string release = BuildField("android.os.Build$VERSION", "RELEASE");
  // A release of "14" gives "Android 14", and a failed read gives "Android" without a trailing
  // space.
  return release.empty() ? "Android" : "Android " + release;
}

std::string AndroidDeviceInfo::AppVersion() const { return build::KX_APP_VERSION; }

}  // namespace kx::platform::android
