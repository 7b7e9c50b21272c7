// NotificationEventsObserver: the push library's fan-out of platform
// events to every registered observer, in registration order.
//
// Frame thread only. Observers are not owned; each removes itself before it
// goes.
#pragma once

#include <vector>

#include "notifications/push_interfaces.h"

namespace kx::push {

class NotificationEventsObserver {
 public:
  static void RegisterObserver(INotificationEvents* observer);
  static void RemoveObserver(INotificationEvents* observer);

  static void OnNotificationReceived(const std::string& payload, bool isRemoteNotification,
                                     bool isForegroundNotification, const std::string& haldenNotificationId,
                                     const std::string& haldenTemplateId, const std::string& haldenJobExecutionId);
  static void OnRegistrationFinished(const std::string& federatedId, const std::string& status,
                                     const std::string& message);
  static void OnHaldenUserDataSet(const std::string& jsonResponse, int32_t errorCode, const std::string& errorMessage);
  static void OnHaldenUserDataGet(const std::string& jsonResponse, int32_t errorCode, const std::string& errorMessage);
  static void OnHaldenUserSegmentsGet(const std::string& jsonResponse, int32_t errorCode,
                                      const std::string& errorMessage);
  static void OnHaldenUserDataReset(const std::string& jsonResponse, int32_t errorCode,
                                    const std::string& errorMessage);

 private:
  // A copy, so an observer may remove itself while being called.
  static std::vector<INotificationEvents*> Observers();
};

}  // namespace kx::push
