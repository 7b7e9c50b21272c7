// NotificationsManagerAndroid: the push library's implementation on the
// phone, over the push plug-in's Java manager object. Each operation is one
// call on that object; a missing plug-in class or a Java exception is logged
// and the operation fails (nothing happens, false, the empty token), never a
// crash. The plug-in calls back on its own threads into the Java proxy
// NotificationsEventsAndroid, whose native methods are registered here: they
// copy the arguments and queue the work with MainThreadDispatcher, which on
// the frame thread logs the event and fans it out through
// NotificationEventsObserver. As an observer itself, this implementation
// keeps the last local notification and calls the app's callback.
//
// Owned by the NotificationsManager facade; frame thread only (a task thread
// may call too: ScopedJniEnv attaches it for the call). The proxy's methods
// run on any Java thread.
#pragma once

#include <string>

#include "notifications/logger.h"
#include "notifications/notification_events_handler.h"
#include "notifications/push_interfaces.h"
#include "platform/android/jni_support.h"

namespace kx::platform::android {

inline constexpr char kPushManagerClass[] = "com.corvana.castrel.pushnotifications.CastrelNotificationManager";
inline constexpr char kPushEventsProxyClass[] = "com.corvana.kinexa.phone.push.NotificationsEventsAndroid";

class NotificationsManagerAndroid final : public push::INotificationsManager, public push::NotificationEventsHandler {
 public:
  // `managerClass`, dotted: the plug-in's manager (another only for tests).
  explicit NotificationsManagerAndroid(const std::string& managerClass = kPushManagerClass);
  ~NotificationsManagerAndroid() override;

  void Initialize(push::NotificationReceivedCallback callback) override;
  bool IsInitialized() const override { return initialized; }
  void SetTimeout(int32_t timeout) override;
  void EnableNotificationsInForeground(bool enabled) override;
  void EnableForegroundNotificationsCallback(bool enabled) override;
  void ClearAllScheduledNotifications() override;
  void CheckAppWasOpenedViaNotification() override;
  bool CheckNotificationPermission() override;
  void RequestNotificationPermission() override;
  void RegisterForRemoteNotifications() override;
  std::string GetToken() override;
  void Dispose() override;

 private:
  // One call of `method` on the manager object, with the exception check;
  // false when there is no manager object or the call failed.
  bool CallManagerVoid(const char* method, const char* signature, const jvalue* args = nullptr);

  push::Logger logger_{"NotificationsManagerAndroid"};
  bool initialized = false;
  GlobalRef castrelNotificationManager;
  GlobalRef notificationsEvents;
  bool disposed_ = false;
};

}  // namespace kx::platform::android
