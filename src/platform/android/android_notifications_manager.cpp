/*
 * Links the push library to two Java objects: a manager that takes the calls and a proxy whose
 * native methods bring events back. The constructor makes both, and Initialize then gives the
 * proxy and the current activity to the manager. An event travels from the native method through a
 * queued main-thread action to the observers, this class among them. Dispose ends the observing
 * and drops the manager, after which the calls do nothing.
 */
#include "platform/android/android_notifications_manager.h"

#include <memory>
#include <string>
#include <utility>

#include "notifications/main_thread_dispatcher.h"
#include "notifications/notification_events_observer.h"
#include "platform/android/android_activity.h"
#include "platform/android/java_calls.h"
#include "platform/android/java_objects.h"

namespace kx::platform::android {
namespace {

using push::BoolText;
using push::Logger;
using push::NotificationEventsObserver;

// Shared with the queued actions, which may outlive any manager.
std::shared_ptr<Logger> EventsLogger() {
  // The first event may arrive on any Java thread; C++ runs the initialiser of a local static
  // once, even when threads race for it. Enable is set inside it, so no thread can get the logger
  // before it is switched on.
  static const std::shared_ptr<Logger> logger = [] {
    auto made = std::make_shared<Logger>("NotificationsEventsAndroid");
    made->Enable = true;
    return made;
  }();
  return logger;
}

void JNICALL OnNotificationReceivedNative(JNIEnv* env, jobject, jstring payload, jboolean isRemote,
                                          jboolean isForeground, jstring notificationId, jstring templateId,
                                          jstring jobId) {
  // The captures are evaluated now, on the calling Java thread. The jstring arguments are local
  // references that end with this native call, and env belongs to this thread, so the action
  // itself must use only the copied C++ values.
  MainThreadDispatcher::RunOnMainThread([logger = EventsLogger(), payload = ToUtf8(env, payload),
                                         remote = isRemote == JNI_TRUE, foreground = isForeground == JNI_TRUE,
                                         id = ToUtf8(env, notificationId), templ = ToUtf8(env, templateId),
                                         job = ToUtf8(env, jobId)]() {
    logger->Info("[OnNotificationReceivedAndroid] payload:" + payload + " " + "isRemoteNotification: " +
                 BoolText(remote) + " " + "isForegroundNotification: " + BoolText(foreground) + " " +
                 "haldenNotificationId:" + id + " haldenTemplateId:" + templ + " haldenJobExecutionId:" + job);
    NotificationEventsObserver::OnNotificationReceived(payload, remote, foreground, id, templ, job);
  });
}

void JNICALL OnRegistrationFinishedNative(JNIEnv* env, jobject, jstring federatedId, jstring status,
                                          jstring message) {
  MainThreadDispatcher::RunOnMainThread([logger = EventsLogger(), federatedId = ToUtf8(env, federatedId),
                                         status = ToUtf8(env, status), message = ToUtf8(env, message)]() {
    logger->Info("[OnHaldenRegistrationFinishedAndroid] federatedId:" + federatedId + " status: " + status +
                 " message: " + message);
    NotificationEventsObserver::OnRegistrationFinished(federatedId, status, message);
  });
}

using UserDataForward = void (*)(const std::string&, int32_t, const std::string&);

// The four user-data events differ only in their tag and where they go.
template <const char* kTag, UserDataForward kForward>
void JNICALL OnUserDataNative(JNIEnv* env, jobject, jstring jsonResponse, jint errorCode, jstring errorMessage) {
  MainThreadDispatcher::RunOnMainThread([logger = EventsLogger(), response = ToUtf8(env, jsonResponse),
                                         code = static_cast<int32_t>(errorCode),
                                         message = ToUtf8(env, errorMessage)]() {
    logger->Info(std::string("[") + kTag + "] jsonResponse:" + response + " errorCode: " + std::to_string(code) +
                 " message: " + message);
    kForward(response, code, message);
  });
}

// A string literal cannot be a template argument, but a named array with static storage can, so
// each tag is a constant of its own.
constexpr char kUserDataSetTag[] = "OnHaldenUserDataSetAndroid";
constexpr char kUserDataGetTag[] = "OnHaldenUserDataGetAndroid";
constexpr char kUserSegmentsGetTag[] = "OnHaldenUserSegmentsGetAndroid";
constexpr char kUserDataResetTag[] = "OnHaldenUserDataResetAndroid";

// This must match the last three parameters of OnUserDataNative: a string, a 32-bit integer and a
// string, with no result. JNI does not check the C++ function against it.
constexpr char kUserDataSignature[] = "(Ljava/lang/String;ILjava/lang/String;)V";

// Each row ties a Java method name and signature to a C++ function, and the signature has to agree
// with both sides. In the first row, one string, two booleans (ZZ) and three strings mirror the
// payload, the two flags and the three ids. The casts serve JNI headers that declare the text
// fields as plain char*.
const JNINativeMethod kProxyMethods[] = {
    {const_cast<char*>("OnNotificationReceived"),
     const_cast<char*>("(Ljava/lang/String;ZZLjava/lang/String;Ljava/lang/String;Ljava/lang/String;)V"),
     reinterpret_cast<void*>(&OnNotificationReceivedNative)},
    {const_cast<char*>("OnHaldenRegistrationFinished"),
     const_cast<char*>("(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V"),
     reinterpret_cast<void*>(&OnRegistrationFinishedNative)},
    {const_cast<char*>("OnHaldenUserDataSet"), const_cast<char*>(kUserDataSignature),
     reinterpret_cast<void*>(&OnUserDataNative<kUserDataSetTag, &NotificationEventsObserver::OnHaldenUserDataSet>)},
    {const_cast<char*>("OnHaldenUserDataGet"), const_cast<char*>(kUserDataSignature),
     reinterpret_cast<void*>(&OnUserDataNative<kUserDataGetTag, &NotificationEventsObserver::OnHaldenUserDataGet>)},
    {const_cast<char*>("OnHaldenUserSegmentsGet"), const_cast<char*>(kUserDataSignature),
     reinterpret_cast<void*>(
         &OnUserDataNative<kUserSegmentsGetTag, &NotificationEventsObserver::OnHaldenUserSegmentsGet>)},
    {const_cast<char*>("OnHaldenUserDataReset"), const_cast<char*>(kUserDataSignature),
     reinterpret_cast<void*>(
         &OnUserDataNative<kUserDataResetTag, &NotificationEventsObserver::OnHaldenUserDataReset>)},
};

// A new object of `dottedName` made with its no-argument constructor, as a
// global reference; null (logged) when the class is missing or the
// constructor threw.
GlobalRef NewAppObject(JNIEnv* env, const char* dottedName, bool registerProxyNatives) {
  GlobalRef cls = FindAppClass(env, dottedName);
  if (!cls) return nullptr;
  auto* javaClass = static_cast<jclass>(cls.get());
  // The natives are bound before the object is made, because Java throws UnsatisfiedLinkError when
  // an unbound native method is called, and the constructor could already lead to such a call.
  if (registerProxyNatives &&
      !RegisterNativeMethods(env, javaClass, kProxyMethods, sizeof kProxyMethods / sizeof kProxyMethods[0],
                             dottedName)) {
    return nullptr;
  }
  return NewJavaObject(env, javaClass, "()V", nullptr, dottedName);
}

}  // namespace

NotificationsManagerAndroid::NotificationsManagerAndroid(const std::string& managerClass) {
  logger_.Enable = true;
  ScopedJniEnv env;
  // Without an environment both references stay null and the error below reports it; a missing
  // plug-in does not make construction throw.
  if (env) {
    notificationsEvents = NewAppObject(env.get(), kPushEventsProxyClass, true);
    castrelNotificationManager = NewAppObject(env.get(), managerClass.c_str(), false);
  }
  // One message covers either object missing. A manager without its proxy still takes the simple
  // calls, as CallManagerVoid looks only at the manager, but Initialize needs both.
  if (!notificationsEvents || !castrelNotificationManager) {
    logger_.Error("The push plug-in is not available; notifications stay off.");
  }
  // The observer is registered by raw pointer, also when the plug-in is missing, so it must be
  // removed before this object goes.
  NotificationEventsObserver::RegisterObserver(this);
}

// Dispose may have run already, in which case its flag makes this a no-op. The class is final, so
// the virtual call from the destructor reaches the intended version.
NotificationsManagerAndroid::~NotificationsManagerAndroid() { Dispose(); }

bool NotificationsManagerAndroid::CallManagerVoid(const char* method, const char* signature, const jvalue* args) {
  if (!castrelNotificationManager) return false;
  ScopedJniEnv env;
  if (!env) return false;
  // A null args fits only signatures without parameters, such as "()V".
  return CallVoid(env.get(), static_cast<jobject>(castrelNotificationManager.get()), {method, signature}, args);
}

void NotificationsManagerAndroid::Initialize(push::NotificationReceivedCallback callback) {
  // The callback is stored before any check, so it is kept even when the plug-in cannot be
  // initialized, and a later call replaces it.
  notificationReceivedCallback = std::move(callback);
  if (!castrelNotificationManager || !notificationsEvents) return;
  ScopedJniEnv env;
  if (!env) return;
  GlobalRef activity = CurrentActivity(env.get());
  if (!activity) return;
  jvalue args[2];
  // The argument array does not own its references; the local GlobalRef and the member keep both
  // objects alive during the call.
  args[0].l = static_cast<jobject>(activity.get());
  args[1].l = static_cast<jobject>(notificationsEvents.get());
  // True means that the Java call returned without failing, not that registration is complete;
  // that result comes later as its own event. JNI looks methods up by exact signature, so the text
  // names the declared parameter type PushNotificationsEvents rather than the proxy's own class.
  initialized = CallManagerVoid(
      "initialize", "(Landroid/app/Activity;Lcom/corvana/castrel/pushnotifications/PushNotificationsEvents;)V", args);
}

void NotificationsManagerAndroid::SetTimeout(int32_t timeout) {
  jvalue args[1];
  args[0].i = timeout;
  CallManagerVoid("setTimeout", "(I)V", args);
}

void NotificationsManagerAndroid::EnableNotificationsInForeground(bool enabled) {
  jvalue args[1];
  args[0].z = enabled ? JNI_TRUE : JNI_FALSE;
  CallManagerVoid("enableNotificationsInForeground", "(Z)V", args);
}

void NotificationsManagerAndroid::EnableForegroundNotificationsCallback(bool enabled) {
  jvalue args[1];
  args[0].z = enabled ? JNI_TRUE : JNI_FALSE;
  CallManagerVoid("enableForegroundNotificationsCallback", "(Z)V", args);
}

void NotificationsManagerAndroid::ClearAllScheduledNotifications() {
  CallManagerVoid("clearAllScheduledNotifications", "()V");
}

void NotificationsManagerAndroid::CheckAppWasOpenedViaNotification() {
  if (!castrelNotificationManager) return;
  ScopedJniEnv env;
  if (!env) return;
  GlobalRef activity = CurrentActivity(env.get());
  // Without an activity the check is skipped for this call, not postponed.
  if (!activity) return;
  jvalue args[1];
  args[0].l = static_cast<jobject>(activity.get());
  CallManagerVoid("checkAppWasOpenedViaNotification", "(Landroid/app/Activity;)V", args);
}

bool NotificationsManagerAndroid::CheckNotificationPermission() {
  if (!castrelNotificationManager) return false;
  ScopedJniEnv env;
  if (!env) return false;
  // This goes to CallBool directly because CallManagerVoid reports only whether a call succeeded.
  // False therefore means either that permission is not granted or that the question could not be
  // asked.
  return CallBool(env.get(), static_cast<jobject>(castrelNotificationManager.get()),
                  {"checkNotificationPermission", "()Z"})
      .value_or(false);
}

void NotificationsManagerAndroid::RequestNotificationPermission() {
  CallManagerVoid("requestNotificationPermission", "()V");
}

void NotificationsManagerAndroid::RegisterForRemoteNotifications() {
  CallManagerVoid("registerForRemoteNotifications", "()V");
}

std::string NotificationsManagerAndroid::GetToken() {
  if (!castrelNotificationManager) return {};
  ScopedJniEnv env;
  if (!env) return {};
  jobject token = CallObject(env.get(), static_cast<jobject>(castrelNotificationManager.get()),
                             {"getToken", "()Ljava/lang/String;"});
  // A failed call and a null token from Java both become the empty token.
  if (!token) return {};
  std::string text = ToUtf8(env.get(), static_cast<jstring>(token));
  // There is no LocalFrame here, so the reference is released by hand, and only after the text has
  // been copied. On a thread that stays attached, repeated calls would otherwise fill the local
  // reference table.
  env->DeleteLocalRef(token);
  return text;
}

void NotificationsManagerAndroid::Dispose() {
  // The flag is never cleared, so a disposed object cannot be brought back; a new one has to be
  // made.
  if (disposed_) return;
  disposed_ = true;
  // Observing ends first, so events are no longer directed at an object being taken down. Actions
  // still in the queue hold only copied values and the shared logger, not this object.
  NotificationEventsObserver::RemoveObserver(this);
  // The null reference is what turns later calls into no-ops: CallManagerVoid returns false,
  // GetToken returns an empty string and Initialize stops after storing its callback.
  castrelNotificationManager.reset();
  initialized = false;
}

}  // namespace kx::platform::android
