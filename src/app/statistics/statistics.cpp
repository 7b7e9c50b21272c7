/*
 * Builds the app's usage events as JSON, stamps them with a common header and hands them to the
 * online engine's tracking service. The state is static: the tracking session and current screen
 * that feed the header, the wizard's progress, and the timing of the controller session.
 * LaunchTrackingSession fills most of the header, so events sent before it carry empty texts and
 * zero counters. InstallHooks connects other layers to these methods. Launches from a push
 * notification are the one kind of event kept after a failed send; they go out again when an
 * online session opens.
 */
#include "app/statistics/statistics.h"

#include <any>
#include <exception>

#include "app/core/pref_keys.h"
#include "localization/localization_manager.h"
#include "network/session/statistics_hook.h"
#include "online/engine/online_engine.h"
#include "online/services/online_statistics_hooks.h"
#include "online/services/tracking_service.h"
#include "platform/device/device_info.h"
#include "platform/device/network_reachability.h"
#include "platform/log/log.h"
#include "platform/storage/player_prefs.h"
#include "ui/ui_statistics_hooks.h"

namespace kx {

using LightJSON::JSON;
using LightJSON::JSONPtr;

namespace {

constexpr char kConnectionSucceed[] = "ConnectionSucceed";
constexpr char kAutoConnect[] = "Auto-Connect";
constexpr char kTutoNeeded[] = "TutoNeeded";

bool NullOrEmpty(const std::optional<std::string>& text) { return !text || text->empty(); }

// Keeps the field in the event with a JSON null when there is no text. The header fields and the
// wizard texts use an empty string for that instead.
JSONPtr TextOrNull(const std::optional<std::string>& text) { return text ? JSON::String(*text) : JSON::Null(); }

std::string ConnectionTypeText(platform::NetworkReachability reachability) {
  switch (reachability) {
    case platform::NetworkReachability::NotReachable:
      return "Not connected";
    case platform::NetworkReachability::ReachableViaCarrierDataNetwork:
      return "Mobile Data";
    case platform::NetworkReachability::ReachableViaLocalAreaNetwork:
      return "WiFi";
  }
  // Reached by a value that matches none of the cases above.
  return "";
}

// A locale plug-in that fails must not take the tracking session with it.
template <class F>
std::optional<std::string> FromLocalization(F&& read, const char* what) {
  // Without a manager, or when the read throws a std::exception, the caller gets no value, which
  // ends up as an empty string in the event.
  if (!LocalizationManager::Instance) return std::nullopt;
  try {
    return read(*LocalizationManager::Instance);
  } catch (const std::exception& error) {
    log::Error(std::string("[Statistics] ") + what + " - " + error.what());
    return std::nullopt;
  }
}

}  // namespace

Event<const std::string&, const JSONPtr&>& Statistics::OnEventSent() {
  // Made on first use, so a subscriber does not depend on the order in which static objects are
  // initialised.
  static Event<const std::string&, const JSONPtr&> event;
  return event;
}

std::chrono::system_clock::time_point Statistics::Now() {
  return _clock ? _clock() : std::chrono::system_clock::now();
}

int32_t Statistics::SecondsSinceLaunch() {
  if (!_pairingLaunchTime) return 0;
  // The system clock can be set back during a session, so a negative span counts as 0. Fractions
  // are cut off: 2.9 seconds count as 2.
  const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(Now() - *_pairingLaunchTime).count();
  return elapsed > 0 ? static_cast<int32_t>(elapsed) : 0;
}

Promise<void> Statistics::AddHeadersAndSendEvent(const std::string& tag, const JSONPtr& eventJson) {
  // The header is written into the caller's own object. PushNotificationLaunch relies on this: the
  // event it keeps after a failed send already has its full header.
  eventJson->SetField("sessionNb", _sessionNumber);
  eventJson->SetField("deviceModel", _deviceModel.value_or(""));
  eventJson->SetField("deviceOS", _operatingSystem.value_or(""));
  eventJson->SetField("screen", _screenName.value_or(""));
  eventJson->SetField("screenNb", _screenNumber);
  eventJson->SetField("connectionType", ConnectionTypeText(platform::CurrentNetworkReachability()));
  eventJson->SetField("appVersion", _applicationVersion.value_or(""));
  eventJson->SetField("country", _country.value_or(""));
  Promise<void> sent = SendToTracking(tag, eventJson);
  // Raised without waiting for the outcome, so listeners also see events whose send fails later.
  OnEventSent().Raise(tag, eventJson);
  return sent;
}

Promise<void> Statistics::SendToTracking(const std::string& tag, const JSONPtr& eventJson) {
  // Adds no header itself, which lets SendKeptLaunches pass on an event that already has one.
  return OnlineEngine::UseService(OnlineEngine::Tracking, "TrackingService",
                                  [&](TrackingService& service) { return service.SendEvent(tag, eventJson); });
}

void Statistics::LaunchTrackingSession() {
  // NewCurrentScreen counts up before it sends, so the first screen of the session is reported as
  // number 1.
  _screenNumber = 0;
  _screenName = "";
  platform::PlayerPrefs& prefs = platform::PlayerPrefs::Instance();
  // The number goes on from run to run through the preferences: the first session is 1, and with 4
  // stored this one becomes 5 and 5 is written back.
  _sessionNumber = prefs.GetInt(PrefKeys::SessionNumber, 0) + 1;
  prefs.SetInt(PrefKeys::SessionNumber, _sessionNumber);
  const platform::IDeviceInfo& device = platform::CurrentDeviceInfo();
  _deviceModel = device.DeviceModel();
  _operatingSystem = device.OperatingSystem();
  _applicationVersion = device.AppVersion();
  _country = FromLocalization([](LocalizationManager& l) { return l.GetSystemCountry(); }, "LaunchTrackingSession");
}

void Statistics::LaunchWizardSession(const std::string& launchMethod) {
  // CloseWizardSession leaves the wizard's state as it is, so it is cleared here, ahead of the
  // first event of a new round.
  _wizardLaunchMethod = launchMethod;
  _wizardScreenId = "";
  _wizardScreenNumber = 0;
  _wizardPairingMethod = "";
  JSONPtr event = JSON::Object();
  event->SetField("launchMethod", launchMethod);
  AddHeadersAndSendEvent("wizard.pairing.start", event);
}

void Statistics::NewWizardScreen(const std::string& newScreenName) {
  _wizardScreenId = newScreenName;
  // This count is not part of the step event. It goes out with the stop event and helps
  // GetWizardPairingMethod decide; the header's screenNb counts the app's screens instead.
  ++_wizardScreenNumber;
  JSONPtr event = JSON::Object();
  event->SetField("launchMethod", _wizardLaunchMethod.value_or(""));
  event->SetField("wizardScreenId", newScreenName);
  AddHeadersAndSendEvent("wizard.pairing.step", event);
}

void Statistics::SetWizardPairingMethod(const std::string& method) {
  // The first real method wins, and "Auto-Connect" is only provisional. After "Auto-Connect", a
  // call with "A" stores "A", and a later call with "B" changes nothing.
  if (NullOrEmpty(_wizardPairingMethod) || *_wizardPairingMethod == kAutoConnect) _wizardPairingMethod = method;
}

std::string Statistics::GetWizardPairingMethod(const std::string& closeReason) {
  // This getter also changes the stored method. A reason other than "ConnectionSucceed" replaces
  // whatever method was set, so a wizard that is given up reports why it closed.
  if (closeReason != kConnectionSucceed) _wizardPairingMethod = closeReason;
  // After a success, "Auto-Connect" stands only if at most one wizard screen was shown: with 1
  // screen it is reported as it is, with 3 it becomes "TutoNeeded". A method that was never set
  // becomes "TutoNeeded" too, which also guarantees a value for the dereference below.
  if (NullOrEmpty(_wizardPairingMethod) || (*_wizardPairingMethod == kAutoConnect && _wizardScreenNumber > 1)) {
    _wizardPairingMethod = kTutoNeeded;
  }
  return *_wizardPairingMethod;
}

void Statistics::CloseWizardSession(const std::string& closeReason, bool connectionSucceeded) {
  // Without a source a default WizardChoice is used, so the stop event is sent in any case.
  const WizardChoice choice = wizardChoiceSource ? wizardChoiceSource() : WizardChoice{};
  JSONPtr event = JSON::Object();
  event->SetField("launchMethod", _wizardLaunchMethod.value_or(""));
  event->SetField("wizardScreenId", _wizardScreenId.value_or(""));
  event->SetField("wizardScreenNb", _wizardScreenNumber);
  event->SetField("closedWizard", closeReason);
  event->SetField("pairingSuccessful", connectionSucceeded);
  // Depends on the text of closeReason and not on connectionSucceeded, so a caller reporting a
  // success has to pass "ConnectionSucceed" as the reason.
  event->SetField("pairingMethod", GetWizardPairingMethod(closeReason));
  event->SetField("pairingDevice",
                  choice.consoleType ? ConsoleTypeName(*choice.consoleType) : std::string("No Console Selected"));
  // Version 0 means that no game was chosen.
  event->SetField("pairingTitle",
                  choice.gameVersion != 0 ? std::to_string(choice.gameVersion) : std::string("No Game Selected"));
  event->SetField("detectedEquipment", wizardStartingConsoleNumber + wizardStartingVersion);
  AddHeadersAndSendEvent("wizard.pairing.stop", event);
}

void Statistics::LaunchKxControllerSession(const std::string& platform, const std::optional<std::string>& deviceName,
                                           int32_t gameVersion, const std::optional<std::string>& titleId,
                                           int32_t protocolVersion, int32_t pairingNb) {
  // Device and title are remembered because CloseKxControllerSession takes no arguments and
  // repeats them in the stop event.
  _pairingDevice = platform;
  _pairingTitle = "Kinexa " + std::to_string(gameVersion);
  _pairingLaunchTime = Now();
  // Starts the count anew, so time banked by SuspendTimers in an earlier session is not carried
  // into this one.
  _pairingTimeSpent = 0;
  JSONPtr event = JSON::Object();
  event->SetField("pairingDevice", platform);
  event->SetField("pairingName", TextOrNull(deviceName));
  event->SetField("pairingTitle", *_pairingTitle);
  event->SetField("pairingProtocolVersion", protocolVersion);
  event->SetField("pairingSKU", TextOrNull(titleId));
  event->SetField("pairingNb", pairingNb);
  AddHeadersAndSendEvent("kxController.start", event);
}

void Statistics::CloseKxControllerSession() {
  const int32_t spent = _pairingTimeSpent + SecondsSinceLaunch();
  platform::PlayerPrefs& prefs = platform::PlayerPrefs::Instance();
  // The total runs over all sessions through the preferences: with 100 seconds stored and 65 spent
  // now, 165 is written back and reported.
  const int32_t total = prefs.GetInt(PrefKeys::PairingTimeTotal, 0) + spent;
  prefs.SetInt(PrefKeys::PairingTimeTotal, total);
  JSONPtr event = JSON::Object();
  event->SetField("pairingDevice", TextOrNull(_pairingDevice));
  event->SetField("pairingTitle", TextOrNull(_pairingTitle));
  event->SetField("timeSpent", spent);
  event->SetField("totalTimeSpent", total);
  AddHeadersAndSendEvent("kxController.stop", event);
}

// Banks the seconds run so far, so that ResumeTimers can move the start mark without losing them.
void Statistics::SuspendTimers() { _pairingTimeSpent += SecondsSinceLaunch(); }

// Moving the mark to now leaves out the pause: 30 seconds before SuspendTimers, 60 away and 10
// after this call add up to 40.
void Statistics::ResumeTimers() { _pairingLaunchTime = Now(); }

void Statistics::NewCurrentScreen(const std::string& newScreen) {
  // Name and number change before the send because the event has no fields of its own; the header
  // carries both.
  _screenName = newScreen;
  ++_screenNumber;
  AddHeadersAndSendEvent("screen.name", JSON::Object());
}

void Statistics::ErrorEvent(const std::string& errorName) {
  JSONPtr event = JSON::Object();
  event->SetField("errorId", errorName);
  AddHeadersAndSendEvent("error", event);
}

void Statistics::GameLocalization() {
  JSONPtr event = JSON::Object();
  event->SetField("platformLanguage",
                  FromLocalization([](LocalizationManager& l) { return l.GetSystemLanguage(); }, "GameLocalization")
                      .value_or(""));
  AddHeadersAndSendEvent("game.localization", event);
}

void Statistics::PushNotificationLaunch(const std::string& notificationId, const std::string& title) {
  log::Info("Notification launched : " + notificationId + " Title : " + title);
  JSONPtr event = JSON::Object();
  event->SetField("ID", notificationId);
  event->SetField("title", title);
  // The failure handler holds on to the event, so it stays alive until the outcome is known and
  // can be kept for later.
  AddHeadersAndSendEvent("push.notifications", event).Fail([event](const std::any&) { SendOrKeepLaunch(event); });
}

// Called when the event did not reach the SDK. The header stays the one of
// the launch: that is when it happened.
void Statistics::SendOrKeepLaunch(const JSONPtr& eventJson) {
  const std::string id = eventJson->GetFieldAsString("ID");
  // When the queue is full the new launch is given up and the older ones stay. Checking before the
  // push keeps the queue within kKeptLaunchEvents.
  if (_keptLaunches.size() >= kKeptLaunchEvents) {
    log::Warning("[Statistics] PushNotificationLaunch - no online session and " + std::to_string(_keptLaunches.size()) +
                 " launches kept already: the launch of " + id + " is not reported");
    return;
  }
  _keptLaunches.push_back(eventJson);
  log::Info("[Statistics] PushNotificationLaunch - no online session yet: the launch of " + id +
            " is kept until there is one");
}

void Statistics::SendKeptLaunches() {
  std::deque<JSONPtr> kept;
  // Emptied before the loop because a failed send puts its event back into _keptLaunches through
  // SendOrKeepLaunch. Looping over the member itself could then change it during the iteration.
  // What comes back waits for the next opened session.
  kept.swap(_keptLaunches);
  for (const JSONPtr& event : kept) {
    log::Info("[Statistics] PushNotificationLaunch - the online session is open: sending the launch of " +
              event->GetFieldAsString("ID"));
    // Goes round AddHeadersAndSendEvent, which would overwrite the launch's header with current
    // values and raise OnEventSent a second time for the same event.
    SendToTracking("push.notifications", event).Fail([event](const std::any&) { SendOrKeepLaunch(event); });
  }
}

// Installing again merely replaces the hooks. The wizard's hooks and the push notification hook
// are not set here but in start_scene.cpp.
void Statistics::InstallHooks() {
  StatisticsHooks::LaunchTrackingSession = [] { LaunchTrackingSession(); };
  StatisticsHooks::NewCurrentScreen = [](const std::string& name) { NewCurrentScreen(name); };
  StatisticsHooks::SuspendTimers = [] { SuspendTimers(); };
  StatisticsHooks::ResumeTimers = [] { ResumeTimers(); };
  StatisticsHooks::ErrorEvent = [](const std::string& message) { ErrorEvent(message); };
  OnlineStatisticsHooks::GameLocalization = [] { GameLocalization(); };
  OnlineStatisticsHooks::SessionOpened = [] { SendKeptLaunches(); };
}

// Has to mirror InstallHooks: a hook added there needs its line here, or it goes on calling
// Statistics after the removal.
void Statistics::UninstallHooks() {
  StatisticsHooks::LaunchTrackingSession = nullptr;
  StatisticsHooks::NewCurrentScreen = nullptr;
  StatisticsHooks::SuspendTimers = nullptr;
  StatisticsHooks::ResumeTimers = nullptr;
  StatisticsHooks::ErrorEvent = nullptr;
  OnlineStatisticsHooks::GameLocalization = nullptr;
  OnlineStatisticsHooks::SessionOpened = nullptr;
}

// Static state outlives a single test, so each member goes back to its unset value, and optionals
// become empty instead of "". The installed hooks, the listeners of OnEventSent and the stored
// preferences are left alone, so the session number goes on from the stored one.
void Statistics::ResetForTests() {
  wizardStartingConsoleNumber = kInitialStartingConsoleNumber;
  wizardStartingVersion = kInitialStartingVersion;
  wizardChoiceSource = nullptr;
  _wizardLaunchMethod.reset();
  _wizardScreenId.reset();
  _wizardScreenNumber = 0;
  _wizardPairingMethod.reset();
  _pairingDevice.reset();
  _pairingTitle.reset();
  _pairingLaunchTime.reset();
  _pairingTimeSpent = 0;
  _screenNumber = 0;
  _screenName.reset();
  _sessionNumber = 0;
  _deviceModel.reset();
  _operatingSystem.reset();
  _applicationVersion.reset();
  _country.reset();
  _clock = nullptr;
  _keptLaunches.clear();
}

// An empty clock brings back the system clock, since Now checks for one at every call.
void Statistics::SetClockForTests(Clock clock) { _clock = std::move(clock); }

}  // namespace kx
