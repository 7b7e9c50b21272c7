// NotificationEventsHandler: what a platform implementation of the push
// library does with the events it observes, the same on every platform: a
// local notification's payload is kept as the last local notification, the
// app's callback given to Initialize gets every notification unchanged, and
// the registration and user-data events go to their optional callbacks (no
// operation of the library sets them, so they stay empty).
//
// Frame thread only; the implementation that derives from it registers and
// removes itself as an observer.
#pragma once

#include "notifications/local_notification_data.h"
#include "notifications/push_interfaces.h"

namespace kx::push {

class NotificationEventsHandler : public INotificationEvents {
 public:
  void OnNotificationReceived(const std::string& payload, bool isRemoteNotification, bool isForegroundNotification,
                              const std::string& haldenNotificationId, const std::string& haldenTemplateId,
                              const std::string& haldenJobExecutionId) override;
  void OnRegistrationFinished(const std::string& federatedId, const std::string& status,
                              const std::string& message) override;
  void OnHaldenUserDataSet(const std::string& r, int32_t c, const std::string& m) override;
  void OnHaldenUserDataGet(const std::string& r, int32_t c, const std::string& m) override;
  void OnHaldenUserSegmentsGet(const std::string& r, int32_t c, const std::string& m) override;
  void OnHaldenUserDataReset(const std::string& r, int32_t c, const std::string& m) override;

  const LocalNotificationData& lastLocalNotification() const { return lastLocalNotification_; }

 protected:
  NotificationReceivedCallback notificationReceivedCallback;
  HaldenRegistrationFinishedCallback registrationFinishedCallback;
  HaldenUserDataCallback userDataSetCallback, userDataGetCallback, userSegmentsGetCallback, userDataResetCallback;

 private:
  LocalNotificationData lastLocalNotification_;
};

}  // namespace kx::push
