// NotificationsManagerDesktop: the push library's platform implementation on
// this host, over DesktopPushPlugin (what the phone build does over the push
// service's plug-in). Calls go to the plug-in object; the plug-in's
// callbacks reach the events proxy, which queues them to the frame thread
// with MainThreadDispatcher, logs them there and fans them out through
// NotificationEventsObserver. As an observer itself, this implementation
// keeps the last local notification and calls the app's callback.
//
// Owned by the NotificationsManager facade; frame thread only (the proxy
// accepts callbacks from any thread).
#pragma once

#include <memory>

#include "notifications/desktop_push_plugin.h"
#include "notifications/logger.h"
#include "notifications/notification_events_handler.h"
#include "notifications/push_interfaces.h"

namespace kx::push {

// The plug-in's events, handed to the frame thread.
class NotificationsEventsDesktop final : public IPushNotificationsEvents {
 public:
  NotificationsEventsDesktop();
  void OnNotificationReceived(std::string payload, bool isRemoteNotification, bool isForegroundNotification,
                              std::string haldenNotificationId, std::string haldenTemplateId,
                              std::string haldenJobExecutionId) override;
  void OnHaldenRegistrationFinished(std::string federatedId, std::string status, std::string message) override;

 private:
  // Shared with the queued actions, which may run after the proxy is gone.
  std::shared_ptr<Logger> _logger;
};

class NotificationsManagerDesktop final : public INotificationsManager, public NotificationEventsHandler {
 public:
  NotificationsManagerDesktop();
  ~NotificationsManagerDesktop() override;

  void Initialize(NotificationReceivedCallback callback) override;
  bool IsInitialized() const override { return initialized; }
  void SetTimeout(int32_t timeout) override { plugin_->setTimeout(timeout); }
  void EnableNotificationsInForeground(bool enabled) override { plugin_->enableNotificationsInForeground(enabled); }
  void EnableForegroundNotificationsCallback(bool enabled) override {
    plugin_->enableForegroundNotificationsCallback(enabled);
  }
  void ClearAllScheduledNotifications() override { plugin_->clearAllScheduledNotifications(); }
  void CheckAppWasOpenedViaNotification() override { plugin_->checkAppWasOpenedViaNotification(); }
  bool CheckNotificationPermission() override { return plugin_->checkNotificationPermission(); }
  void RequestNotificationPermission() override { plugin_->requestNotificationPermission(); }
  void RegisterForRemoteNotifications() override { plugin_->registerForRemoteNotifications(); }
  std::string GetToken() override { return plugin_->getToken(); }
  void Dispose() override;

 private:
  Logger logger_{"NotificationsManagerDesktop"};
  bool initialized = false;
  std::unique_ptr<NotificationsEventsDesktop> notificationsEvents_;
  std::unique_ptr<DesktopPushPlugin> plugin_;
  bool disposed_ = false;
};

}  // namespace kx::push
