// The push plug-in of this host. A phone has the push service's plug-in
// (token from the push service, launches through the notification centre);
// here a stand-in plays its part so that every step of the push path runs:
// - the push service package reports its dependencies available (or not,
//   as settings say), from a worker thread;
// - after registerForRemoteNotifications, getToken gives the empty text for
//   tokenDelayFrames calls (the token routine asks once a frame), then the
//   token, which is kept in the persistent data folder: later launches have
//   it at once, as a phone keeps its push token;
// - a launch through a notification (--opened-by-notification JSON) is
//   reported once after initialize, and on checkAppWasOpenedViaNotification
//   while it has not been reported, through the events interface.
//
// The plug-in calls its events interface from the thread that called it;
// the events proxy hands everything to the frame thread. Frame thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/build_settings.h"

namespace kx::push {

// The plug-in's callback interface, by the names the plug-in uses.
class IPushNotificationsEvents {
 public:
  virtual ~IPushNotificationsEvents() = default;
  virtual void OnNotificationReceived(std::string payload, bool isRemoteNotification, bool isForegroundNotification,
                                      std::string haldenNotificationId, std::string haldenTemplateId,
                                      std::string haldenJobExecutionId) = 0;
  virtual void OnHaldenRegistrationFinished(std::string federatedId, std::string status, std::string message) = 0;
};

// A launch through a notification, as --opened-by-notification gives it:
// {"payload": "...", "remote": true, "foreground": false,
//  "haldenNotificationId": "...", "haldenTemplateId": "...",
//  "haldenJobExecutionId": "..."}; missing members are empty or false
// ("remote" defaults to true).
struct NotificationLaunch {
  std::string payload;
  bool isRemote = true;
  bool isForeground = false;
  std::string haldenNotificationId;
  std::string haldenTemplateId;
  std::string haldenJobExecutionId;

  // None, with `error` set, for text that is not a JSON object.
  static std::optional<NotificationLaunch> Parse(const std::string& json, std::string* error = nullptr);
};

struct DesktopPushSettings {
  bool dependenciesAvailable = true;
  int tokenDelayFrames = build::KX_PUSH_TOKEN_DELAY_FRAMES;
  // Empty: the token kept from an earlier launch, else a new random one.
  std::string token;
  bool permissionGranted = false;
  std::optional<NotificationLaunch> openedByNotification;
};

class DesktopPushPlugin {
 public:
  static constexpr const char* kTokenFile = "push_token.txt";

  // What the next plug-ins of this process do (the shell sets it from the
  // command line, tests as they need).
  static DesktopPushSettings& Settings();

  // The push service package's dependency check: `onResult(available,
  // status)` runs on a worker thread of its own, which the returned handle
  // joins when it is destroyed.
  using DependencyCheck = std::shared_ptr<void>;
  static DependencyCheck CheckAndFixDependenciesAsync(std::function<void(bool available, std::string status)> onResult);

  DesktopPushPlugin();

  void initialize(IPushNotificationsEvents* events);
  void setTimeout(int32_t timeout) { timeout_ = timeout; }
  void enableNotificationsInForeground(bool enabled) { foreground_ = enabled; }
  void enableForegroundNotificationsCallback(bool enabled) { foregroundCallback_ = enabled; }
  void clearAllScheduledNotifications() {}
  void checkAppWasOpenedViaNotification();
  bool checkNotificationPermission() const { return permission_; }
  void requestNotificationPermission() { permission_ = true; }
  void registerForRemoteNotifications() { registered_ = true; }
  std::string getToken();

 private:
  void ReportLaunch();

  DesktopPushSettings settings_;
  IPushNotificationsEvents* events_ = nullptr;
  int32_t timeout_ = 0;
  bool foreground_ = false;
  bool foregroundCallback_ = false;
  bool permission_ = false;
  bool registered_ = false;
  int tokenCalls_ = 0;
  bool launchReported_ = false;
  bool tokenIsNew_ = false;
  std::string token_;
};

}  // namespace kx::push
