// The push library's seams: the callbacks the app gives it, the platform
// implementation behind the NotificationsManager facade, and the observer
// interface through which the platform's events fan out.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace kx::push {

using NotificationReceivedCallback =
    std::function<void(const std::string& payload, bool isRemoteNotification, bool isForegroundNotification,
                       const std::string& haldenNotificationId, const std::string& haldenTemplateId,
                       const std::string& haldenJobExecutionId)>;
using HaldenRegistrationFinishedCallback =
    std::function<void(const std::string& federatedId, const std::string& status, const std::string& message)>;
using HaldenUserDataCallback =
    std::function<void(const std::string& jsonResponse, int32_t errorCode, const std::string& errorMessage)>;

// All operations are pure virtual, so an implementation has to supply each one. Initialize is the
// only call that takes a callback; the others answer by return value or not at all through this
// interface.
class INotificationsManager {
 public:
  // Lets an implementation be deleted through this interface. Dispose is a separate call, which
  // this destructor does not make.
  virtual ~INotificationsManager() = default;
  // Taken by value, so an implementation can move the callback into its own storage.
  virtual void Initialize(NotificationReceivedCallback callback) = 0;
  virtual bool IsInitialized() const = 0;
  virtual void SetTimeout(int32_t timeout) = 0;
  virtual void EnableNotificationsInForeground(bool enabled) = 0;
  virtual void EnableForegroundNotificationsCallback(bool enabled) = 0;
  virtual void ClearAllScheduledNotifications() = 0;
  virtual void CheckAppWasOpenedViaNotification() = 0;
  // Answers at once with a bool, whereas RequestNotificationPermission returns nothing; a caller
  // that wants the state asks here.
  virtual bool CheckNotificationPermission() = 0;
  virtual void RequestNotificationPermission() = 0;
  virtual void RegisterForRemoteNotifications() = 0;
  virtual std::string GetToken() = 0;
  virtual void Dispose() = 0;
};

// The strings arrive as references, so an observer that needs them after the call returns has to
// copy them.
class INotificationEvents {
 public:
  virtual ~INotificationEvents() = default;
  // Takes the arguments of NotificationReceivedCallback in the same order. The two flags are
  // neighbouring bools, so swapping them still compiles.
  virtual void OnNotificationReceived(const std::string& payload, bool isRemoteNotification,
                                      bool isForegroundNotification, const std::string& haldenNotificationId,
                                      const std::string& haldenTemplateId,
                                      const std::string& haldenJobExecutionId) = 0;
  virtual void OnRegistrationFinished(const std::string& federatedId, const std::string& status,
                                      const std::string& message) = 0;
  // This method and the three after it share one signature, that of HaldenUserDataCallback. No
  // argument names the operation, so only the method called tells which answer this is.
  virtual void OnHaldenUserDataSet(const std::string& jsonResponse, int32_t errorCode,
                                   const std::string& errorMessage) = 0;
  virtual void OnHaldenUserDataGet(const std::string& jsonResponse, int32_t errorCode,
                                   const std::string& errorMessage) = 0;
  virtual void OnHaldenUserSegmentsGet(const std::string& jsonResponse, int32_t errorCode,
                                       const std::string& errorMessage) = 0;
  virtual void OnHaldenUserDataReset(const std::string& jsonResponse, int32_t errorCode,
                                     const std::string& errorMessage) = 0;
};

}  // namespace kx::push
