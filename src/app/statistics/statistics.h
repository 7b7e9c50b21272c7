// Usage events: the life of the connection wizard, the controller session
// with a console, screen changes, errors, the phone's language and launches
// through a notification. Each event is a JSON object with its own fields
// followed by the common header, handed to the tracking service (which drops
// it while there is no online session) and raised on OnEventSent, which the
// shell prints with --events.
//
// A launch through a notification happens before the online session is
// open, and nothing later would tell of it: that event is kept (at most
// kKeptLaunchEvents of them, any further one dropped with a log line) and
// sent again once a controller-service session has opened.
//
// All state is static and lives for the run of the app; "SessionNumber" and
// "PairingTimeTotal" are kept in the stored preferences. Main thread only.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "json/json.h"
#include "network/console/console_type.h"
#include "platform/engine/event.h"
#include "platform/engine/promise.h"

namespace kx {

class Statistics {
 public:
  using Clock = std::function<std::chrono::system_clock::time_point()>;

  // The wizard's detected equipment, written by the connection manager.
  static inline std::string wizardStartingConsoleNumber = "No console";
  static inline std::string wizardStartingVersion = "+ 0 Game";
  static constexpr const char* kInitialStartingConsoleNumber = "No console";
  static constexpr const char* kInitialStartingVersion = "+ 0 Game";

  // What the wizard knows at its close: the console type and game version
  // chosen so far (the connection manager installs it).
  struct WizardChoice {
    std::optional<ConsoleType> consoleType;
    int32_t gameVersion = 0;
  };
  static inline std::function<WizardChoice()> wizardChoiceSource;

  // (tag, event with its header) for every event handed to the service.
  static Event<const std::string&, const LightJSON::JSONPtr&>& OnEventSent();

  static void LaunchTrackingSession();
  static void LaunchWizardSession(const std::string& launchMethod);
  static void NewWizardScreen(const std::string& newScreenName);
  static void SetWizardPairingMethod(const std::string& method);
  static void CloseWizardSession(const std::string& closeReason, bool connectionSucceeded);
  static void LaunchKxControllerSession(const std::string& platform, const std::optional<std::string>& deviceName,
                                        int32_t gameVersion, const std::optional<std::string>& titleId,
                                        int32_t protocolVersion, int32_t pairingNb);
  static void CloseKxControllerSession();
  static void SuspendTimers();
  static void ResumeTimers();
  static void NewCurrentScreen(const std::string& newScreen);
  static void ErrorEvent(const std::string& errorName);
  static void GameLocalization();
  static void PushNotificationLaunch(const std::string& notificationId, const std::string& title);

  static constexpr size_t kKeptLaunchEvents = 4;
  // Launch events waiting for the online session.
  static size_t keptLaunchEvents() { return _keptLaunches.size(); }

  // Installs the handlers of the hooks that the session, the screen manager
  // and the session service expose; Uninstall removes them.
  static void InstallHooks();
  static void UninstallHooks();

  // Back to the initial values (tests; one run of the app never needs it).
  static void ResetForTests();
  static void SetClockForTests(Clock clock);

  // Read by tests and the connection flow.
  static const std::optional<std::string>& wizardPairingMethod() { return _wizardPairingMethod; }
  static int32_t wizardScreenNumber() { return _wizardScreenNumber; }
  static int32_t sessionNumber() { return _sessionNumber; }

 private:
  static std::string GetWizardPairingMethod(const std::string& closeReason);
  // The tracking service's answer: resolved once the event reached the SDK.
  static Promise<void> AddHeadersAndSendEvent(const std::string& tag, const LightJSON::JSONPtr& eventJson);
  static Promise<void> SendToTracking(const std::string& tag, const LightJSON::JSONPtr& eventJson);
  static void SendOrKeepLaunch(const LightJSON::JSONPtr& eventJson);
  static void SendKeptLaunches();
  static int32_t SecondsSinceLaunch();
  static std::chrono::system_clock::time_point Now();

  static inline std::optional<std::string> _wizardLaunchMethod;
  static inline std::optional<std::string> _wizardScreenId;
  static inline int32_t _wizardScreenNumber = 0;
  static inline std::optional<std::string> _wizardPairingMethod;
  static inline std::optional<std::string> _pairingDevice;
  static inline std::optional<std::string> _pairingTitle;
  static inline std::optional<std::chrono::system_clock::time_point> _pairingLaunchTime;
  static inline int32_t _pairingTimeSpent = 0;
  static inline int32_t _screenNumber = 0;
  static inline std::optional<std::string> _screenName;
  static inline int32_t _sessionNumber = 0;
  static inline std::optional<std::string> _deviceModel;
  static inline std::optional<std::string> _operatingSystem;
  static inline std::optional<std::string> _applicationVersion;
  static inline std::optional<std::string> _country;
  static inline Clock _clock;
  static inline std::deque<LightJSON::JSONPtr> _keptLaunches;
};

}  // namespace kx
