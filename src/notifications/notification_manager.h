// NotificationManager: makes the phone reachable by push notifications.
// It waits for the push service package to report its dependencies, starts
// the push library once, waits for the device's push token, registers it
// with the push back-end (GET "/profile/?action=register&..."), keeps it in
// registrationID for the controller-service session request, and reports
// launches through a notification to the usage statistics.
//
// Query values of the registration are percent-encoded, so a token, device
// id, language or time zone cannot change the query.
//
// A component of the start scene, one per run. Frame thread only, except
// the dependency answer, which arrives on a worker, only sets a flag and
// wakes the frame loop.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "notifications/desktop_push_plugin.h"
#include "notifications/notifications_manager.h"
#include "platform/engine/component.h"
#include "platform/engine/routine.h"
#include "platform/build_settings.h"

namespace kx {

class IHttpEngine;
struct HttpRequest;

// The registration host of managers made from now on: the build setting
// unless the host points the app at another service (--service-url).
std::string DefaultRegistrationHost();
void SetDefaultRegistrationHost(std::string host);

struct NotificationManagerSettings {
  // Scheme and host of the registration endpoint.
  std::string registrationHost = DefaultRegistrationHost();
  bool debugBuild = build::KX_DEBUG_BUILD;
  // Null: a platform HTTP engine of the manager's own.
  std::shared_ptr<IHttpEngine> httpEngine;
};

class NotificationManager : public Component {
 public:
  static constexpr int kProductId = 632;
  static constexpr int32_t kTimeout = 30;
  static constexpr const char* kDeviceIdsFile = "deviceIDs.txt";

  // The push token last handed to the registration; read by the session
  // request ("firstPartyToken").
  static inline std::string registrationID;

  explicit NotificationManager(NotificationManagerSettings settings = {});

  void InitPushNotifications();
  void OnSendRegistrationId(const std::string& providerName, const std::string& registrationId);
  void RegisterForLocalNotifications();
  void AppOpenedViaNotificationCallback(const std::string& payload, bool isRemote, bool isForeground,
                                        const std::string& haldenNotificationId, const std::string& haldenTemplateId,
                                        const std::string& haldenJobExecutionId);
  // Debug builds: replaces the device-id file with `data` and a line end.
  static void WriteToFile(const std::string& data);
  // The registration address for a provider, or none for an unknown one.
  std::optional<std::string> RegistrationUrl(const std::string& providerName, const std::string& registrationId,
                                             const std::string& deviceId, const std::optional<std::string>& language,
                                             const std::optional<std::string>& timeZone) const;

  const std::string& deviceToken() const { return _deviceToken; }
  bool pushServiceReady() const { return _pushServiceReady.load(); }
  bool pushNotificationsInitialized() const { return _pushNotificationsInitialized; }
  push::NotificationsManager* notificationsManager() const { return _notificationsManager.get(); }

  // Needs a frame only to start the push library once the answer came.
  double IdleSeconds() const override;

 protected:
  void Awake() override;
  void Update() override;
  void OnApplicationPause(bool paused) override;
  void OnDestroy() override;

 private:
  Routine RegisterHaldenPushNotification();
  void WaitForHaldenRegistration(const HttpRequest& request);

  NotificationManagerSettings _settings;
  std::string _deviceToken;
  std::string _providerName;
  std::unique_ptr<push::NotificationsManager> _notificationsManager;
  std::atomic<bool> _pushServiceReady{false};
  bool _pushNotificationsInitialized = false;
  push::DesktopPushPlugin::DependencyCheck _dependencyCheck;
};

}  // namespace kx
