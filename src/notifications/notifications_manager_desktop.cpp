/*
 * Connects the desktop plug-in to the observer list. The plug-in calls the events proxy, which
 * queues an action for the frame thread; that action logs the event and passes it to
 * NotificationEventsObserver, which calls the manager back as one of its observers. The manager is
 * registered from construction until Dispose.
 */
#include "notifications/notifications_manager_desktop.h"

#include <utility>

#include "notifications/main_thread_dispatcher.h"
#include "notifications/notification_events_observer.h"

namespace kx::push {

NotificationsEventsDesktop::NotificationsEventsDesktop()
    : _logger(std::make_shared<Logger>("NotificationsEventsDesktop")) {
  _logger->Enable = true;
}

void NotificationsEventsDesktop::OnNotificationReceived(std::string payload, bool isRemoteNotification,
                                                        bool isForegroundNotification,
                                                        std::string haldenNotificationId, std::string haldenTemplateId,
                                                        std::string haldenJobExecutionId) {
  // The strings are moved into the action because it runs after this call has returned. It
  // captures the logger rather than the proxy, so it does not depend on the proxy's lifetime.
  MainThreadDispatcher::RunOnMainThread([logger = _logger, payload = std::move(payload), isRemoteNotification,
                                         isForegroundNotification, id = std::move(haldenNotificationId),
                                         templateId = std::move(haldenTemplateId),
                                         jobId = std::move(haldenJobExecutionId)]() {
    logger->Info("[OnNotificationReceivedAndroid] payload:" + payload + " " + "isRemoteNotification: " +
                 BoolText(isRemoteNotification) + " " + "isForegroundNotification: " +
                 BoolText(isForegroundNotification) + " " + "haldenNotificationId:" + id +
                 " haldenTemplateId:" + templateId + " haldenJobExecutionId:" + jobId);
    // Called inside the queued action because the observer list has no lock and belongs to the
    // frame thread.
    NotificationEventsObserver::OnNotificationReceived(payload, isRemoteNotification, isForegroundNotification, id,
                                                       templateId, jobId);
  });
}

void NotificationsEventsDesktop::OnHaldenRegistrationFinished(std::string federatedId, std::string status,
                                                              std::string message) {
  // Takes the same route as a notification: the action owns its strings and a share of the logger.
  MainThreadDispatcher::RunOnMainThread([logger = _logger, federatedId = std::move(federatedId),
                                         status = std::move(status), message = std::move(message)]() {
    logger->Info("[OnHaldenRegistrationFinishedAndroid] federatedId:" + federatedId + " status: " + status +
                 " message: " + message);
    NotificationEventsObserver::OnRegistrationFinished(federatedId, status, message);
  });
}

// The proxy is declared before the plug-in, so it is built first and destroyed last. The plug-in
// holds a raw pointer to it after Initialize, so that member order has to stay.
NotificationsManagerDesktop::NotificationsManagerDesktop()
    : notificationsEvents_(std::make_unique<NotificationsEventsDesktop>()),
      plugin_(std::make_unique<DesktopPushPlugin>()) {
  logger_.Enable = true;
  NotificationEventsObserver::RegisterObserver(this);
}

// Makes sure the observer list keeps no pointer to a destroyed manager, even if the owner never
// called Dispose.
NotificationsManagerDesktop::~NotificationsManagerDesktop() { Dispose(); }

void NotificationsManagerDesktop::Initialize(NotificationReceivedCallback callback) {
  // Stored before the plug-in starts, so an event caused by the start already finds the callback.
  notificationReceivedCallback = std::move(callback);
  plugin_->initialize(notificationsEvents_.get());
  initialized = true;
}

void NotificationsManagerDesktop::Dispose() {
  // The facade's Dispose is normally followed by the destructor, which calls this again; the flag
  // makes the second call do nothing.
  if (disposed_) return;
  disposed_ = true;
  // Events still queued at this point run later but no longer reach this object. The plug-in
  // itself lives on until the destructor.
  NotificationEventsObserver::RemoveObserver(this);
  initialized = false;
}

}  // namespace kx::push
