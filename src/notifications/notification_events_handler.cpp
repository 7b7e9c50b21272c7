/*
 * Hands each plug-in event to the callback set for it, with the arguments unchanged and on the
 * calling thread. An event whose callback is unset is dropped, not kept for a later subscriber.
 * The one thing remembered here is the last local notification.
 */
#include "notifications/notification_events_handler.h"

namespace kx::push {

void NotificationEventsHandler::OnNotificationReceived(const std::string& payload, bool isRemoteNotification,
                                                       bool isForegroundNotification,
                                                       const std::string& haldenNotificationId,
                                                       const std::string& haldenTemplateId,
                                                       const std::string& haldenJobExecutionId) {
  // Stored before the callback runs, so the callback finds it already updated. A remote
  // notification leaves the earlier one in place, while a local payload that is not a JSON object
  // replaces it with default values.
  if (!isRemoteNotification) lastLocalNotification_ = LocalNotificationData(payload);
  if (notificationReceivedCallback) {
    notificationReceivedCallback(payload, isRemoteNotification, isForegroundNotification, haldenNotificationId,
                                 haldenTemplateId, haldenJobExecutionId);
  }
}

void NotificationEventsHandler::OnRegistrationFinished(const std::string& federatedId, const std::string& status,
                                                       const std::string& message) {
  // The test is needed because calling an empty std::function throws.
  if (registrationFinishedCallback) registrationFinishedCallback(federatedId, status, message);
}

void NotificationEventsHandler::OnHaldenUserDataSet(const std::string& r, int32_t c, const std::string& m) {
  if (userDataSetCallback) userDataSetCallback(r, c, m);
}
void NotificationEventsHandler::OnHaldenUserDataGet(const std::string& r, int32_t c, const std::string& m) {
  if (userDataGetCallback) userDataGetCallback(r, c, m);
}
void NotificationEventsHandler::OnHaldenUserSegmentsGet(const std::string& r, int32_t c, const std::string& m) {
  if (userSegmentsGetCallback) userSegmentsGetCallback(r, c, m);
}
void NotificationEventsHandler::OnHaldenUserDataReset(const std::string& r, int32_t c, const std::string& m) {
  if (userDataResetCallback) userDataResetCallback(r, c, m);
}

}  // namespace kx::push
