/*
 * Drives the push start-up as a chain of steps across frames. Awake starts the dependency check,
 * whose worker sets an atomic flag and wakes the frame loop; the next Update sees the flag and
 * runs InitPushNotifications, which configures the library, starts the token routine and asks for
 * permission where it is lacking. The routine polls until a token appears and passes it to
 * OnSendRegistrationId, which builds the address and sends the request, leaving the outcome to
 * callbacks that only log it. OnDestroy ends the worker first, then the library, then the token
 * provider.
 */
#include "notifications/notification_manager.h"

#include <any>
#include <fstream>
#include <limits>
#include <utility>

#include "notifications/notification_statistics_hooks.h"
#include "online/http/http_engine_platform.h"
#include "online/http/http_request.h"
#include "online/http/http_text.h"
#include "online/http/rilo_facade.h"
#include "online/mobile_toolkit/crvmobile_toolkit.h"
#include "platform/engine/frame_wake.h"
#include "platform/locale/locale_info.h"
#include "platform/locale/time_zone.h"
#include "platform/log/log.h"
#include "platform/storage/app_folders.h"

namespace kx {

namespace {

bool IsBlank(const std::string& text) {
  return text.find_first_not_of(" \t\r\n\f\v") == std::string::npos;
}

// Starts as the build setting on the first call. A later change reaches only settings objects made
// afterwards, because each NotificationManagerSettings copies the host when it is constructed.
std::string& RegistrationHostSlot() {
  static std::string host = build::KX_PUSH_REGISTRATION_URL;
  return host;
}

}  // namespace

std::string DefaultRegistrationHost() { return RegistrationHostSlot(); }
void SetDefaultRegistrationHost(std::string host) { RegistrationHostSlot() = std::move(host); }

NotificationManager::NotificationManager(NotificationManagerSettings settings) : _settings(std::move(settings)) {}

void NotificationManager::Awake() {
  // Reads the static at each call, so a token that arrives later is seen without installing the
  // provider again.
  RiloFacade::SetRegistrationIdProvider([]() { return NotificationManager::registrationID; });
  // The answer comes on a worker: it touches only the atomic flag, through
  // a pointer that stays valid because OnDestroy joins the worker first.
  std::atomic<bool>* ready = &_pushServiceReady;
  _dependencyCheck = push::DesktopPushPlugin::CheckAndFixDependenciesAsync([ready](bool available, std::string status) {
    if (available) {
      // The flag is stored before the wake, so the frame this causes already finds it true and
      // Update can act on it.
      ready->store(true);
      WakeFrameThread();
      log::Info("NotificationManager : Push service package initialized");
    } else {
      log::Error("NotificationManager : Could not resolve all push service dependencies: " + status);
    }
  });
}

// Zero asks for a frame at once, infinity for none. The value is infinity while the answer is
// pending, 0.0 between the answer and the next Update, and infinity again once the library was
// started.
double NotificationManager::IdleSeconds() const {
  return _pushServiceReady.load() && !_pushNotificationsInitialized ? 0.0 : std::numeric_limits<double>::infinity();
}

void NotificationManager::Update() {
  if (_pushServiceReady.load() && !_pushNotificationsInitialized) {
    InitPushNotifications();
    _pushNotificationsInitialized = true;
  }
}

// The order matters: the timeout and foreground settings are forwarded by the facade even before
// Initialize, while token registration, GetToken and the permission calls are dropped or read as
// empty until Initialize has succeeded.
void NotificationManager::InitPushNotifications() {
  log::Info("NotificationManager Init START ");
  _notificationsManager = std::make_unique<push::NotificationsManager>();
  _notificationsManager->SetTimeout(kTimeout);
  _notificationsManager->EnableNotificationsInForeground(false);
  _notificationsManager->EnableForegroundNotificationsCallback(false);
  // The library keeps this callback, so it holds a weak reference: a notification delivered after
  // the manager is gone finds null and is ignored.
  WeakRef<NotificationManager> self(this);
  _notificationsManager->Initialize([self](const std::string& payload, bool isRemote, bool isForeground,
                                           const std::string& id, const std::string& templateId,
                                           const std::string& jobId) {
    if (NotificationManager* manager = self.Get()) {
      manager->AppOpenedViaNotificationCallback(payload, isRemote, isForeground, id, templateId, jobId);
    }
  });
  _notificationsManager->RegisterForRemoteNotifications();
  StartRoutine(RegisterHaldenPushNotification());
  RegisterForLocalNotifications();
  log::Info("NotificationManager Init END ");
}

// Asks for the token once per frame until it is not empty. The wait also follows the successful
// poll, so a token found on the third poll is sent one frame later. Once OnDestroy has released
// the library, the null check makes a poll read as empty instead of touching it.
Routine NotificationManager::RegisterHaldenPushNotification() {
  std::string token;
  while (token.empty()) {
    token = _notificationsManager ? _notificationsManager->GetToken() : std::string();
    co_await WaitFrame();
  }
  _deviceToken = token;
  _providerName = "FCM";
  OnSendRegistrationId("FCM", token);
}

void NotificationManager::RegisterForLocalNotifications() {
  if (!_notificationsManager->CheckNotificationPermission()) {
    _notificationsManager->RequestNotificationPermission();
    _notificationsManager->CheckNotificationPermission();
  }
}

// Builds the address from the host, the fixed product id and the given values. For "APNS" with
// device "d1", language "en", no time zone and token "t1", the part after the host is
// "/profile/?action=register&productid=632&deviceuid=d1&lang=en&devicetoken=t1".
std::optional<std::string> NotificationManager::RegistrationUrl(const std::string& providerName,
                                                                const std::string& registrationId,
                                                                const std::string& deviceId,
                                                                const std::optional<std::string>& language,
                                                                const std::optional<std::string>& timeZone) const {
  std::string parameter;
  // The provider decides only the name under which the token is sent. The match is exact and
  // case-sensitive, so "fcm" gives no address.
  if (providerName == "GooglePlay" || providerName == "FCM" || providerName == "ADM" || providerName == "WNS") {
    parameter = "&gcm_regid=";
  } else if (providerName == "iOS" || providerName == "APNS") {
    parameter = "&devicetoken=";
  } else {
    return std::nullopt;
  }
  // All trailing slashes go, so a host configured with or without one yields a single slash before
  // "profile".
  std::string host = _settings.registrationHost;
  while (!host.empty() && host.back() == '/') host.pop_back();
  std::string url = host + "/profile/?action=register&productid=" + std::to_string(kProductId) +
                    "&deviceuid=" + EscapeQueryValue(deviceId);
  // An unknown language or time zone is left out altogether rather than sent as an empty value.
  if (language) url += "&lang=" + EscapeQueryValue(*language);
  if (timeZone) url += "&timezone=" + EscapeQueryValue(*timeZone);
  return url + parameter + EscapeQueryValue(registrationId);
}

void NotificationManager::OnSendRegistrationId(const std::string& providerName, const std::string& registrationId) {
  log::Info("### OnSendRegistrationId " + providerName);
  // Stored before anything can fail, so the session request has the token even when the provider
  // is unknown or the registration is refused.
  registrationID = registrationId;
  const std::string deviceId = CrvmobileToolkit::instance().DeviceUniqueId();
  if (_settings.debugBuild) {
    log::Info("NotificationManager UDID : " + deviceId);
    WriteToFile("udid: " + deviceId);
  }
  std::optional<std::string> language;
  if (auto locale = platform::GetLocaleInfo()) language = locale->getLanguage();
  const std::optional<std::string> timeZone = platform::DefaultTimeZoneId();
  log::Info("timezone:" + timeZone.value_or(""));
  log::Info("lang:" + language.value_or(""));
  const std::optional<std::string> url = RegistrationUrl(providerName, registrationId, deviceId, language, timeZone);
  if (!url) {
    log::Error("NotificationManager : Provider not found " + providerName);
    return;
  }
  HttpRequest request(*url);
  // Leaves error statuses to the range check in WaitForHaldenRegistration, which logs the code.
  request.FailFromStatusCode = false;
  log::Info("Sending UDID " + deviceId + " to Halden!");
  WaitForHaldenRegistration(request);
}

// Creates the engine on first need and keeps it in the settings, so later registrations reuse it.
// The callbacks capture nothing of the manager and may therefore run after it is gone.
void NotificationManager::WaitForHaldenRegistration(const HttpRequest& request) {
  if (!_settings.httpEngine) _settings.httpEngine = std::make_shared<HttpEngine_Platform>();
  _settings.httpEngine->Execute(request)
      .Then([](const HttpResponse& response) {
        // Only 200 to 299 counts as registered; a 300 redirect is logged as a failure like a 404.
        if (response.StatusCode < 200 || response.StatusCode >= 300) {
          log::Error("Failed to register device to Halden for PN (HTTP/1.1 " + std::to_string(response.StatusCode) +
                     ")");
          return;
        }
        log::Info("Device registered for PN!!! " + (response.Body ? LightJSON::JSON::Stringify(response.Body) : ""));
      })
      .Fail([](const std::any&) { log::Error("Failed to register device to Halden for PN (Cannot connect to destination host)"); });
}

void NotificationManager::AppOpenedViaNotificationCallback(const std::string& payload, bool isRemote,
                                                           bool isForeground, const std::string& haldenNotificationId,
                                                           const std::string& haldenTemplateId,
                                                           const std::string& /*haldenJobExecutionId*/) {
  log::Info("NotificationManager AppOpenedViaNotificationCallback START ");
  log::Info(std::string("NotificationManager The app was opened via a ") + (isRemote ? "remote" : "local") +
            " notification. Callback is triggered from " + (isForeground ? "foreground" : "notification center") +
            ". Associated payload string: " + (IsBlank(payload) ? "<empty>" : payload) +
            ". Halden notification ID: " + haldenNotificationId + ", and template ID: " + haldenTemplateId + ".");
  // Calling an empty std::function throws, so the hook is tested first. It receives the payload as
  // it came; the "<empty>" text for a blank one is for the log only.
  if (NotificationStatisticsHooks::PushNotificationLaunch) {
    NotificationStatisticsHooks::PushNotificationLaunch(haldenNotificationId, payload);
  }
  log::Info("NotificationManager AppOpenedViaNotificationCallback END ");
}

void NotificationManager::OnApplicationPause(bool paused) {
  log::Info(std::string("NotificationManager ") + (paused ? "True" : "False"));
  // Only a resume goes further, and only once Update has created the library. The resume then
  // clears what was scheduled and asks whether a notification opened the app.
  if (paused || !_notificationsManager) return;
  _notificationsManager->ClearAllScheduledNotifications();
  _notificationsManager->CheckAppWasOpenedViaNotification();
}

void NotificationManager::OnDestroy() {
  // Must come first: the worker writes to a flag inside this object. The library is disposed next,
  // and the provider is removed last, while registrationID, being static, keeps its value.
  _dependencyCheck.reset();
  if (_notificationsManager) {
    _notificationsManager->Dispose();
    _notificationsManager.reset();
  }
  RiloFacade::SetRegistrationIdProvider(nullptr);
}

void NotificationManager::WriteToFile(const std::string& data) {
  const auto path = platform::AppFolders::PersistentDataPath() / kDeviceIdsFile;
  // Truncation means the file holds only the latest entry. If it cannot be opened, the error is
  // logged and the caller carries on.
  std::ofstream file(path, std::ios::trunc);
  if (!file) {
    log::Error("NotificationManager : Cannot write " + path.string());
    return;
  }
  file << data << '\n';
}

}  // namespace kx
