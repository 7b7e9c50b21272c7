// NotificationsManager: the push library's one facade. Every operation logs
// its call, then forwards to the platform implementation; before Initialize
// succeeded the operations that need the plug-in do nothing (permission
// reads false, the token is empty), and a second Initialize is refused with
// a warning so the first callback stays.
//
// Owned by its creator (the NotificationManager); frame thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "notifications/logger.h"
#include "notifications/push_interfaces.h"

namespace kx::push {

class NotificationsManager {
 public:
  using ImplementationFactory = std::function<std::unique_ptr<INotificationsManager>()>;
  // The phone's platform layer puts its implementation here when the native
  // library loads; unset (or emptied again) means this host's own.
  static void SetImplementationFactory(ImplementationFactory factory);

  // With the installed implementation, else this host's.
  NotificationsManager();
  explicit NotificationsManager(std::unique_ptr<INotificationsManager> implementation);
  ~NotificationsManager();

  void Dispose();
  void Initialize(NotificationReceivedCallback callback);
  bool IsInitialized();
  void SetTimeout(int32_t timeout);
  void EnableNotificationsInForeground(bool enabled);
  void EnableForegroundNotificationsCallback(bool enabled);
  void ClearAllScheduledNotifications();
  void CheckAppWasOpenedViaNotification();
  bool CheckNotificationPermission();
  void RequestNotificationPermission();
  void RegisterForRemoteNotifications();
  std::string GetToken();

  INotificationsManager* implementation() const { return impl_.get(); }

 private:
  Logger logger_{"NotificationsManager"};
  std::unique_ptr<INotificationsManager> impl_;
};

}  // namespace kx::push
