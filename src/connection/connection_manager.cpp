/*
 * Leads the player from no connection to a console session, and back to the landing screen when
 * that session is lost. A discovery round delivers consoles, which are filtered by what the wizard
 * knows so far (platform, game version, pairing code); the outcome is a connection, a list to
 * choose from or the next help screen. The player's answers on those screens change that shared
 * state, then either start another round or ask directly for the next screen. Session events close
 * the loop: success ends the wizard and records the console, while a failed attempt goes back to
 * the help screens with the choices kept.
 */
#include "connection/connection_manager.h"

#include <exception>

#include "app/core/pref_keys.h"
#include "app/statistics/statistics.h"
#include "connection/local_address/local_ip_address.h"
#include "console_screens/buttons/shortcut_model.h"
#include "connection/wizard/wizard_screen_builder.h"
#include "localization/custom_values.h"
#include "connection/wizard/wizard_helpers.h"
#include "localization/localization_manager.h"
#include "network/console/title_database.h"
#include "network/discovery/console_discovering_manager.h"
#include "network/discovery/discovery_relay.h"
#include "network/protocol/json_parse_helper.h"
#include "network/session/console_network_manager.h"
#include "online/engine/online_engine.h"
#include "online/services/session_service.h"
#include "platform/device/network_reachability.h"
#include "platform/device/system_actions.h"
#include "platform/log/log.h"
#include "platform/storage/player_prefs.h"
#include "resources/loading/manager.h"
#include "ui/ui_layer.h"
#include "ui/ui_manager.h"
#include "ui/ui_sounds.h"

namespace kx {

namespace {

using wizard::Localized;
using wizard::CloseAppPopupLayer;

using Sounds = UiSounds::SoundIds;
constexpr int32_t kNoSound = -1;
constexpr float kLostSessionMessageSeconds = 5;
constexpr float kProfilePopupSeconds = 4;

// A code that was not given and one that is empty count as the same thing when the help steps are
// chosen.
bool NullOrEmpty(const std::optional<std::string>& text) { return !text || text->empty(); }

const char* CompatibilityName(TitleDatabase::Compatibility verdict) {
  switch (verdict) {
    case TitleDatabase::Compatibility::Compatible:
      return "Compatible";
    case TitleDatabase::Compatibility::IncompatibleGame:
      return "IncompatibleGame";
    case TitleDatabase::Compatibility::IncompatiblePhone:
      return "IncompatiblePhone";
  }
  // The switch has no default, so a compiler that checks enum switches can point out a newly added
  // verdict; this return covers a value outside the enum.
  return "";
}

// The title table refuses an edition that never came out on the platform
// (a console may claim any pairing); for the player that is an
// incompatible game, not a reason to stop the app.
TitleDatabase::Compatibility Compatibility(int32_t version, ConsoleType type) {
  try {
    return TitleDatabase::IsVersionCompatibleWithConsoleAndPhone(version, type);
  } catch (const std::exception& error) {
    log::Error(std::string(ConnectionManager::kLogPrefix) + error.what());
    return TitleDatabase::Compatibility::IncompatibleGame;
  }
}

}  // namespace

// A null argument selects the system's own interfaces. The installed lambda captures this, so it
// must be gone before the object is, which the destructor sees to.
ConnectionManager::ConnectionManager(std::shared_ptr<INetworkInterfaces> interfaces)
    : _interfaces(interfaces ? std::move(interfaces) : std::make_shared<SystemNetworkInterfaces>()) {
  Instance = this;
  _displayWizards = true;
  Statistics::wizardChoiceSource = [this] { return Statistics::WizardChoice{_consoleType, _gameVersion}; };
}

// Both globals are cleared only while this object is still the current one. A newer manager has
// overwritten them in its constructor, and clearing them then would cut off its statistics source.
ConnectionManager::~ConnectionManager() {
  if (Instance == this) {
    Instance = nullptr;
    Statistics::wizardChoiceSource = nullptr;
  }
}

// Subscribes to discovery and to the session. ConsoleNetworkManager::Instance must already be set
// when this runs, because the subscription is not tried again here later; without it, connections
// and disconnections would go unnoticed.
void ConnectionManager::Start() {
  _consoleDiscoveringManager = GetComponent<ConsoleDiscoveringManager>();
  if (_consoleDiscoveringManager) {
    _subscriptions.Track(_consoleDiscoveringManager->OnCompleted.Subscribe(
        [this](const std::vector<ConsoleServer>& consoles, const std::optional<HTTPReqStateStatusCode>& error) {
          OnDiscoveryCompleted(consoles, error);
        }));
  } else {
    log::Error(std::string(kLogPrefix) + "No discovery manager beside the connection manager");
  }
  if (ConsoleNetworkManager* session = ConsoleNetworkManager::Instance) {
    _subscriptions.Track(session->OnConsoleConnected.Subscribe(
        [this](int32_t gameVersion, const std::string& titleID, int32_t protocolVersion,
               const std::string& platformName, const std::string& consoleName) {
          OnConsoleConnected(gameVersion, titleID, protocolVersion, platformName, consoleName);
        }));
    _subscriptions.Track(session->OnConsoleDisconnected.Subscribe(
        [this](const std::string& message, bool hadConnection) { OnConsoleDisconnected(message, hadConnection); }));
    _subscriptions.Track(session->OnPunchPairing.Subscribe(
        [this](int32_t localPort, const std::string& consoleIP) { OnPunchPairing(localPort, consoleIP); }));
    _subscriptions.Track(session->OnProfileMessageReceived.Subscribe(
        [this](const LightJSON::JSONPtr& message) { NewProfileReceived(message); }));
    _subscriptions.Track(session->OnTriggerTransition.Subscribe([](const std::string&) {
      if (UiManager::Instance) UiManager::Instance->PrepareScreenTransition();
    }));
    _subscriptions.Track(session->OnPopupShouldDisappear.Subscribe([] {
      if (UiManager::Instance) UiManager::Instance->DisplayGamePopupScreen(nullptr);
    }));
    _subscriptions.Track(
        session->OnShortcutSetup.Subscribe([](bool isEnabled) { ShortcutModel::enabled = isEnabled; }));
  }
}

// The subscribed lambdas capture this, so the subscriptions have to end before the component goes
// away.
void ConnectionManager::OnDestroy() { _subscriptions.Clear(); }

WizardScreenBuilder* ConnectionManager::Builder() const { return WizardScreenBuilder::Current(); }

// Only a local network counts, because discovery depends on it; a phone that is online through
// mobile data gets the Wi-Fi popup.
bool ConnectionManager::IsWifiConnected() const {
  return platform::CurrentNetworkReachability() == platform::NetworkReachability::ReachableViaLocalAreaNetwork;
}

void ConnectionManager::LaunchWifiSettings() { platform::OpenWifiSettings(); }

// Searches without opening wizard screens: the result reaches listeners through
// OnConsoleDiscoveryFinished and stops there. A round that is already running is left alone, and
// no start event is raised for it.
void ConnectionManager::StartBackgroundDiscovery() {
  if (_consoleDiscoveringManager && _consoleDiscoveringManager->IsSearching()) return;
  OnConsoleDiscoveryStarted.Raise();
  if (IsWifiConnected() && _consoleDiscoveringManager) {
    _displayWizards = false;
    // Set before Discover, so that even a completion raised from inside that call would be
    // recognised as belonging to this round.
    _roundIsOurs = true;
    _consoleDiscoveringManager->Discover(_pairingCode);
  } else {
    OnConsoleDiscoveryFailed.Raise(DiscoveryError::NoWifi);
  }
}

// Starts a round whose result drives the wizard. Without Wi-Fi it shows the popup and returns
// before anything is counted or changed; otherwise it replaces a running search instead of waiting
// for it.
void ConnectionManager::LaunchConnectionFlow() {
  if (!IsWifiConnected()) {
    if (WizardScreenBuilder* builder = Builder()) {
      UiScreen* popup = builder->BuildWifiPopup();
      Statistics::NewWizardScreen("WifiPopup");
      if (UiManager::Instance) UiManager::Instance->DisplayAppPopupScreen(popup, 0, false, kNoSound, true);
    }
    return;
  }
  if (!_consoleDiscoveringManager) return;
  // Cancelled before the flags below change, so that a completion raised by Cancel is still judged
  // by the flags of the old round.
  if (_consoleDiscoveringManager->IsSearching()) _consoleDiscoveringManager->Cancel();
  if (UiManager::Instance) UiManager::Instance->PrepareScreenTransition();
  _displayWizards = true;
  _roundIsOurs = true;
  // Counts wizard rounds up to a successful connection, background rounds excluded: two fruitless
  // rounds followed by a successful third are reported as 3 in the controller session event.
  ++pairingNb;
  _consoleDiscoveringManager->Discover(_pairingCode);
}

// Listeners receive the unfiltered list of each completed round. The wizard reacts only to rounds
// started by this class with _displayWizards set, so a search begun elsewhere does not open a
// screen.
void ConnectionManager::OnDiscoveryCompleted(const std::vector<ConsoleServer>& consoles,
                                             const std::optional<HTTPReqStateStatusCode>& error) {
  OnConsoleDiscoveryFinished.Raise(consoles);
  const bool ours = _roundIsOurs;
  // The mark is used up by one completion; left set, it would make the next round look like ours
  // even if someone else had started it.
  _roundIsOurs = false;
  if (!ours || !_displayWizards) return;
  std::vector<ConsoleServer> kept;
  for (const ConsoleServer& console : consoles) {
    if (Matches(console)) kept.push_back(console);
  }
  // Assigned even when there is no error, so that a clean round wipes out the error of the one
  // before.
  connectionError = error;
  DisplayWizardFilterdConsole(kept);
}

// A choice not made yet accepts all consoles: no platform, no code, or version 0. With version
// 2021 chosen and nothing else, each console whose title ID gives 2021 is kept, whatever its
// platform. A console without a title ID is judged as having an empty one.
bool ConnectionManager::Matches(const ConsoleServer& console) const {
  if (_consoleType && *_consoleType != console.Platform) return false;
  if (_pairingCode && (!console.PairingCode || *console.PairingCode != *_pairingCode)) return false;
  if (_gameVersion != 0 && _gameVersion != TitleDatabase::ExtractGameVersion(console.TitleId.value_or(""))) {
    return false;
  }
  return true;
}

// The order of the tests matters. An empty list goes to the help steps even if the round failed,
// since they deal with connectionError themselves; several consoles are listed despite an error; a
// single console is connected to only when the round had no error.
void ConnectionManager::DisplayWizardFilterdConsole(const std::vector<ConsoleServer>& consoles) {
  if (consoles.empty()) {
    ShowAppropriateHelpWizardScreen();
  } else if (consoles.size() > 1) {
    ShowSelectYourConsoleScreen(consoles);
  } else if (connectionError) {
    log::Error(std::string(HttpRequestStateName(connectionError->state())) + " " +
               std::to_string(connectionError->statusCode));
    // Nothing else is shown for this case; without the overlay's release the
    // player would be left behind the transition.
    if (UiManager::Instance) UiManager::Instance->UndisplayTransition();
  } else {
    const ConsoleServer console = consoles.front();
    ConnectToConsole(console);
    Statistics::SetWizardPairingMethod("Auto-Connect");
    _gameVersion = TitleDatabase::ExtractGameVersion(console.TitleId.value_or(""));
  }
}

// Picks the next screen from the first thing still missing: game, pairing code, platform, then
// compatibility and the network hints. Take version 2021 with nothing else known: the pairing code
// screen comes first; after OnShowAssistant the platform screen; after a compatible platform other
// than GGP, the press-A screen. Callers only update the state and come here, so a new step belongs
// in this sequence.
void ConnectionManager::ShowAppropriateHelpWizardScreen() {
  if (UiManager::Instance) UiManager::Instance->UndisplayTransition();
  Statistics::wizardStartingConsoleNumber = _consoleType ? ConsoleTypeName(*_consoleType) + "Console" : "No Console";
  Statistics::wizardStartingVersion = _gameVersion != 0 ? " + " + std::to_string(_gameVersion) : " + 0 Game";

  if (_gameVersion == 0) {
    ShowSelectYourGameScreen();
    return;
  }
  // The code step applies from 2020 on, for GGP or a platform not chosen yet, until
  // OnShowAssistant marks it as passed. A code that was entered but led to an error is explained
  // here; a code without an error falls through to the later steps.
  if (_gameVersion >= 2020 && !pairingScreenShowed && (!_consoleType || *_consoleType == ConsoleType::GGP)) {
    if (NullOrEmpty(_pairingCode)) {
      ShowPairingCodeScreen();
      return;
    }
    if (connectionError) {
      HandleErrorCode();
      return;
    }
  }
  if (!_consoleType) {
    ShowSelectYourPlatformScreen();
    return;
  }
  if (*_consoleType == ConsoleType::GGP) {
    // With the platform cleared, the next round is no longer limited to GGP, and a console of
    // another platform that carries the entered code can match too.
    _consoleType.reset();
    ShowPairingCodeScreen();
    return;
  }
  // From here on both version and platform are known, which the compatibility check and the
  // screens below rely on.
  const auto verdict = Compatibility(_gameVersion, *_consoleType);
  log::Info(std::string("Compatibility found: ") + CompatibilityName(verdict));
  switch (verdict) {
    case TitleDatabase::Compatibility::IncompatiblePhone:
      ShowWizardErrorScreen(Localized(12974), "ErrorIncompatiblePhone");
      return;
    case TitleDatabase::Compatibility::IncompatibleGame:
      ShowIncompatibleGameErrorScreen();
      return;
    case TitleDatabase::Compatibility::Compatible:
      break;
  }
  // Each confirmed hint starts another round, and only a round that again finds nothing returns
  // here. So without a code the player sees press-A, then a network screen, then the failure
  // screen. A known pairing code skips press-A.
  if (!_pressAShown && NullOrEmpty(_pairingCode)) {
    ShowPressAScreen();
  } else if (_sameNetworkShown) {
    ShowFailScreen();
  } else if (*_consoleType == ConsoleType::WIIU || *_consoleType == ConsoleType::NX) {
    ShowNintendoOnlineScreen();
  } else {
    ShowSameNetworkScreen();
  }
}

// Shared last step of the wizard screens. The tracking event is sent before the display call, and
// also when there is no UiManager to show the screen. The Wi-Fi popup makes these two calls itself
// because it passes a different third argument.
void ConnectionManager::ShowWizard(UiScreen* screen, const std::string& trackingName) {
  Statistics::NewWizardScreen(trackingName);
  if (UiManager::Instance) UiManager::Instance->DisplayAppPopupScreen(screen, 0, true, kNoSound, true);
}

void ConnectionManager::ShowSelectYourGameScreen() {
  if (WizardScreenBuilder* b = Builder()) ShowWizard(b->BuildSelectYourGameVersionScreen(), "SelectYourGame");
}

void ConnectionManager::ShowPairingCodeScreen() {
  if (WizardScreenBuilder* b = Builder()) ShowWizard(b->BuildPairingContent(), "PairingCode");
}

void ConnectionManager::ShowSelectYourPlatformScreen() {
  if (WizardScreenBuilder* b = Builder()) ShowWizard(b->BuildSelectYourPlatformScreen(), "SelectYourPlatform");
}

void ConnectionManager::ShowSelectYourConsoleScreen(const std::vector<ConsoleServer>& consoles) {
  Statistics::wizardStartingConsoleNumber = "Multi console";
  Statistics::wizardStartingVersion = "";
  if (WizardScreenBuilder* b = Builder()) ShowWizard(b->BuildSelectYourConsoleScreen(consoles), "SelectYourConsole");
  // Lifted last, once the list is in place under the transition that LaunchConnectionFlow
  // prepared.
  if (UiManager::Instance) UiManager::Instance->UndisplayTransition();
}

// The screen depends on the platform, so nothing is shown until one is known; the check also
// guards the dereference below.
void ConnectionManager::ShowPressAScreen() {
  if (!_consoleType) return;
  if (WizardScreenBuilder* b = Builder()) ShowWizard(b->BuildPressAScreen(_gameVersion, *_consoleType), "PressA");
}

// Unlike the neighbouring screens, a missing platform leads to the landing screen here instead of
// leaving the current one as it is.
void ConnectionManager::ShowSameNetworkScreen() {
  if (!_consoleType) {
    if (UiManager::Instance) UiManager::Instance->DisplayLanding();
    return;
  }
  if (WizardScreenBuilder* b = Builder()) ShowWizard(b->BuildSameNetworkScreen(*_consoleType), "SameNetwork");
}

void ConnectionManager::ShowNetworkAboutScreen() {
  if (!_consoleType) return;
  if (WizardScreenBuilder* b = Builder()) ShowWizard(b->BuildNetworkAboutScreen(*_consoleType), "NetworkAbout");
}

void ConnectionManager::ShowNintendoOnlineScreen() {
  if (!_consoleType) return;
  if (WizardScreenBuilder* b = Builder()) {
    // The platform name is part of the tracking name, so each platform's variant is counted
    // separately.
    ShowWizard(b->BuildNintendoOnlineScreen(*_consoleType), "NintendoOnline" + ConsoleTypeName(*_consoleType));
  }
}

void ConnectionManager::ShowFailScreen() {
  if (WizardScreenBuilder* b = Builder()) ShowWizard(b->BuildFailScreen(), "Fail");
}

void ConnectionManager::ShowNetworkSelfTestScreen() {
  if (WizardScreenBuilder* b = Builder()) ShowWizard(b->BuildNetworkSelfTestScreen(), "NetworkSelfTest");
}

// Gathers what the network self-test works on. The known consoles are those of the discovery
// manager plus the stored resource server, which is appended without a duplicate check, so one
// console may appear twice. Absent sources are left out or passed as null.
NetworkSelfTest::Sources ConnectionManager::SelfTestSources() const {
  NetworkSelfTest::Sources sources;
  sources.interfaces = _interfaces;
  sources.discovery = _consoleDiscoveringManager;
  sources.relay = GetComponent<DiscoveryRelay>();
  if (_consoleDiscoveringManager) sources.knownConsoles = _consoleDiscoveringManager->Consoles();
  if (ResourceLoading::Manager* resources = ResourceLoading::Manager::Get()) {
    if (auto server = resources->ResourceServer()) sources.knownConsoles.push_back(*server);
  }
  sources.probeService = ControllerServiceProbe();
  return sources;
}

void ConnectionManager::ShowErrorPairingScreen() {
  if (WizardScreenBuilder* b = Builder()) ShowWizard(b->BuildErrorPairing(_gameVersion), "ErrorPairingScreen");
}

void ConnectionManager::ShowWizardErrorScreen(const std::string& message, const std::string& trackingName) {
  if (WizardScreenBuilder* b = Builder()) ShowWizard(b->BuildWizardErrorScreen(message), trackingName);
}

// The tracking name is built from platform and edition: a platform called X with version 2019
// gives ErrorIncompatibleConsoleGameXKX2019. A platform missing from the wizard's table leaves the
// name part empty, in the message too.
void ConnectionManager::ShowIncompatibleGameErrorScreen() {
  const PlatformItem* item = _consoleType ? WizardScreenBuilder::FindPlatform(*_consoleType) : nullptr;
  const std::string name = item ? item->DropdownName : std::string();
  const CustomValues values = {{"PLATFORM", name}, {"GAMEVERSION", std::to_string(_gameVersion)}};
  ShowWizardErrorScreen(Localized(12976, &values),
                        "ErrorIncompatibleConsoleGame" + name + "KX" + std::to_string(_gameVersion));
}

// Replaces all three filters used by Matches at once. A console without a pairing code therefore
// also clears a code entered earlier, which would otherwise exclude that very console from the
// next round.
void ConnectionManager::TakeConsoleChoice(const ConsoleServer& console) {
  _consoleType = console.Platform;
  _gameVersion = TitleDatabase::ExtractGameVersion(console.TitleId.value_or(""));
  _pairingCode = console.PairingCode;
}

// The tests run from left to right: the platform is checked before it is dereferenced, and version
// 0 never reaches the title table. An edition the table refuses counts as not playable.
bool ConnectionManager::IsPlayable() const {
  return _consoleType && _gameVersion != 0 &&
         Compatibility(_gameVersion, *_consoleType) ==
             TitleDatabase::Compatibility::Compatible;
}

// The choice is stored first because both IsPlayable and the help steps read it from the members,
// not from the argument.
void ConnectionManager::ConnectToConsole(const ConsoleServer& console) {
  TakeConsoleChoice(console);
  if (UiManager::Instance) UiManager::Instance->pairingCode = console.PairingCode.value_or("");
  if (!IsPlayable()) {
    ShowAppropriateHelpWizardScreen();
    return;
  }
  // Stored before connecting, since OnConsoleConnected reads this console back to fill in a name
  // or title the session did not report.
  if (ResourceLoading::Manager* resources = ResourceLoading::Manager::Get()) resources->SetResourceServer(console);
  if (UiManager::Instance) UiManager::Instance->PrepareScreenTransition();
  // Applies while connecting; OnConsoleConnected switches it off again.
  ShortcutModel::enabled = true;
  if (ConsoleNetworkManager::Instance) ConsoleNetworkManager::Instance->Connect(console);
}

// Ends the wizard and turns to the running session. The wizard's version is taken from the title
// ID, while the gameVersion argument serves the statistics and the stored maximum.
void ConnectionManager::OnConsoleConnected(int32_t gameVersion, const std::string& titleID, int32_t protocolVersion,
                                           const std::string& platformName, const std::string& consoleName) {
  if (Statistics::wizardStartingConsoleNumber == Statistics::kInitialStartingConsoleNumber) {
    Statistics::wizardStartingConsoleNumber = std::to_string(gameVersion);
  }
  if (Statistics::wizardStartingVersion == Statistics::kInitialStartingVersion) {
    Statistics::wizardStartingVersion = platformName;
  }
  // Has to come before _consoleType and _gameVersion are overwritten below: the statistics read
  // the wizard's choice at its close through wizardChoiceSource, and would otherwise get the
  // connected console's values.
  Statistics::CloseWizardSession("ConnectionSucceed", true);

  ResourceLoading::Manager* resources = ResourceLoading::Manager::Get();
  std::shared_ptr<const ConsoleServer> server = resources ? resources->ResourceServer() : nullptr;
  ConsoleServer console = server ? *server : ConsoleServer{};
  // What the session reports wins; the stored console only fills in an empty name or title.
  // Without a stored console the gaps stay empty.
  const std::string name = consoleName.empty() ? console.DisplayName.value_or("") : consoleName;
  const std::string title = titleID.empty() ? console.TitleId.value_or("") : titleID;
  _consoleType = TitleDatabase::ExtractConsoleType(title);
  _gameVersion = TitleDatabase::ExtractGameVersion(title);
  // If the title does not reveal the platform, the one of the stored console is kept.
  if (_consoleType) console.Platform = *_consoleType;
  console.DisplayName = name;
  console.TitleId = title;
  if (resources) resources->SetResourceServer(console);

  Statistics::LaunchKxControllerSession(ConsoleTypeName(console.Platform), name, gameVersion, title, protocolVersion,
                                        pairingNb);
  // Reset only after the session event has taken the count, so that the next connection starts
  // from zero.
  pairingNb = 0;

  platform::PlayerPrefs& prefs = platform::PlayerPrefs::Instance();
  // The stored value only rises: after 2020, connecting to a 2019 game leaves it at 2020 and saves
  // nothing.
  if (gameVersion > prefs.GetInt(PrefKeys::MaxKXVersion, 0)) {
    prefs.SetInt(PrefKeys::MaxKXVersion, gameVersion);
    prefs.Save();
  }
  CloseAppPopupLayer();
  // Until the game's shortcut setup says otherwise.
  ShortcutModel::enabled = false;
}

void ConnectionManager::DisplayLandingScreen() {
  if (!UiManager::Instance) return;
  UiScreen* landing = UiManager::Instance->appScreenBuilder().BuildLandingScreen();
  UiManager::Instance->DisplayUIScreen(landing, false);
}

// Handles two different situations. A lost session resets the wizard, returns to the landing
// screen and shows the message for five seconds. An attempt that never connected keeps the
// choices, so that the help steps can continue from them; the message is then only logged.
void ConnectionManager::OnConsoleDisconnected(const std::string& errorMessage, bool hadConnection) {
  log::Info("disconnected:" + errorMessage);
  UiManager* ui = UiManager::Instance;
  if (hadConnection) {
    // Clears the confirmed hints as well, so the next search begins unfiltered and may show each
    // of them again.
    ResetWizardValues();
    if (ui) ui->pairingCode.clear();
    Statistics::CloseKxControllerSession();
    DisplayLandingScreen();
    if (ui) {
      ui->DisplayGamePopupScreen(nullptr);
      ui->DisplayWaitingScreen(nullptr);
      if (WizardScreenBuilder* b = Builder()) {
        ui->DisplayAppPopupScreen(b->BuildErrorPopup(errorMessage), kLostSessionMessageSeconds, false,
                                  Sounds::NotifWarning, true);
      }
    }
    return;
  }
  ShowAppropriateHelpWizardScreen();
  if (ui) {
    ui->DisplayGamePopupScreen(nullptr);
    ui->DisplayWaitingScreen(nullptr);
    ui->UndisplayTransition();
  }
}

// Announces the local port to the session service, once per local address: with three addresses,
// three requests carry the same code and port. In best-address mode at most one is sent, and none
// if no address suits the console.
void ConnectionManager::OnPunchPairing(int32_t localPort, const std::string& consoleIP) {
  // Guards the narrowing to 16 bits below, where 65536 would turn into port 0.
  if (localPort <= 0 || localPort > 65535) {
    log::Error(std::string(kLogPrefix) + "Punch pairing reported no usable port: " + std::to_string(localPort));
    return;
  }
  LocalIpAddress addresses(*_interfaces);
  std::vector<std::string> targets;
  try {
    if (bSendOnlyBestLocalIp) {
      if (auto best = addresses.GetLocalIpAddress(consoleIP)) targets.push_back(*best);
    } else {
      targets = addresses.GetAllLocalIpAddressesFromNetworkInterface();
    }
  } catch (const std::exception& error) {
    log::Error(std::string(kLogPrefix) + "The network interfaces could not be read: " + error.what());
    return;
  }
  const std::string code = _pairingCode.value_or("");
  for (const std::string& ip : targets) {
    // The lambda refers to locals of this function, so it has to run before UseService returns.
    // The reply to the request is not used.
    OnlineEngine::UseService(OnlineEngine::Session, "SessionService", [&](SessionService& service) {
      service.InitiatePunchPairing(code, ip, static_cast<uint16_t>(localPort)).Then([](const LightJSON::JSONPtr&) {});
    });
  }
}

// Messages not meant for the screen are dropped. Missing fields fall back to an empty text and no
// confirm button, which gives a popup with a duration of four seconds; with the button, 0 is
// passed instead.
void ConnectionManager::NewProfileReceived(const LightJSON::JSONPtr& message) {
  if (!message || !JSONParseHelper::ShowOnScreen(message)) return;
  const std::string text = message->GetFieldAsString("additionalMessage", "");
  const bool confirm = message->GetFieldAsBool("showConfirmButton", false);
  WizardScreenBuilder* b = Builder();
  if (!b || !UiManager::Instance) return;
  UiManager::Instance->DisplayAppPopupScreen(b->BuildProfileScreen(text, confirm), confirm ? 0 : kProfilePopupSeconds,
                                             false, kNoSound, true);
}

void ConnectionManager::ShowErrorPopup(int32_t textId, int32_t sound) {
  WizardScreenBuilder* b = Builder();
  if (!b || !UiManager::Instance) return;
  UiManager::Instance->DisplayAppPopupScreen(b->BuildErrorPopup(Localized(textId)), 0, false, sound, true);
}

// The state is tested before the status, because the status code counts only for a finished
// request. 404 and 400 lead to the pairing error screen, 503 has a popup text of its own, and
// other codes such as 500 share the general server error. Without a stored error the pairing
// screen is shown.
void ConnectionManager::HandleErrorCode() {
  if (!connectionError) {
    ShowErrorPairingScreen();
    return;
  }
  const HttpRequestState state = connectionError->state();
  const int32_t status = connectionError->statusCode;
  const std::string prefix = kLogPrefix;
  if (state == HttpRequestState::ConnectionTimedOut || state == HttpRequestState::TimedOut) {
    ShowErrorPopup(20002020, kNoSound);
    log::Info(prefix + "Connection timeout");
  } else if (state == HttpRequestState::Finished) {
    if (status == 503) {
      ShowErrorPopup(20000429, static_cast<int32_t>(Sounds::NotifWarning));
      log::Info(prefix + "Crvserver maintenance");
    } else if (status == 404) {
      ShowErrorPairingScreen();
      log::Info(prefix + "Pairing code not found");
    } else if (status == 400) {
      ShowErrorPairingScreen();
      log::Info(prefix + "Request error");
    } else {
      ShowErrorPopup(20002027, static_cast<int32_t>(Sounds::NotifWarning));
      log::Info(prefix + "Corvana server error");
    }
  }
}

// A playable console is not connected to at once: its data become the filters of a new round, and
// the connection follows when that round returns it as the only match.
void ConnectionManager::OnConsoleSelected(const ConsoleServer& console) {
  TakeConsoleChoice(console);
  if (!IsPlayable()) {
    ShowAppropriateHelpWizardScreen();
  } else {
    LaunchConnectionFlow();
  }
}

// No value means the player's platform is not supported. A platform with a single edition settles
// the version too: a list holding only 2018 sets _gameVersion to 2018 and spares the player the
// game question. With several editions the version chosen earlier stays.
void ConnectionManager::OnPlatformSelected(std::optional<kx::ConsoleType> type) {
  if (!type) {
    ShowWizardErrorScreen(Localized(12970), "ErrorPlatformNotSupported");
    return;
  }
  _consoleType = type;
  const std::vector<int32_t> versions = TitleDatabase::GetPlatformAvailableVersions(*type);
  if (versions.size() == 1) _gameVersion = versions.front();
  ShowAppropriateHelpWizardScreen();
}

// Zero is refused here because the wizard uses it for a version not chosen yet; passing it on
// would just bring up the game question again.
void ConnectionManager::OnGameSelected(int32_t gameVersion) {
  if (gameVersion == 0) {
    ShowWizardErrorScreen(Localized(12971), "ErrorGameVersionNotSupported");
    return;
  }
  platform::PlayerPrefs& prefs = platform::PlayerPrefs::Instance();
  prefs.SetInt(PrefKeys::ChooseYourConsole, gameVersion);
  prefs.Save();
  _gameVersion = gameVersion;
  ShowAppropriateHelpWizardScreen();
}

// Marks the code step as passed, so that the help steps go on to the platform question instead of
// showing the code screen once more.
void ConnectionManager::OnShowAssistant() {
  pairingScreenShowed = true;
  ShowAppropriateHelpWizardScreen();
}

// The flag is set before the round starts: if nothing is found, the help steps then move past this
// screen instead of repeating it. The same holds for OnSameNetworkOkValidated.
void ConnectionManager::OnPressAValidated() {
  _pressAShown = true;
  LaunchConnectionFlow();
}

void ConnectionManager::OnSameNetworkOkValidated() {
  _sameNetworkShown = true;
  LaunchConnectionFlow();
}

void ConnectionManager::OnNetworkAboutOkValidated() { OnSameNetworkOkValidated(); }

void ConnectionManager::OnSameNetworkDontKnowClicked() { ShowNetworkAboutScreen(); }

// The code goes to the discovery and also acts as a filter on its result; if the round fails, the
// help steps can explain the error.
void ConnectionManager::OnPressPairingScreenValidated(const std::string& pairingCode) {
  _pairingCode = pairingCode;
  LaunchConnectionFlow();
}

// Starts over without filters, so a console excluded by the earlier choices can be found now.
void ConnectionManager::OnFailScreenRetry() {
  ResetWizardValues();
  LaunchConnectionFlow();
}

// Returns the wizard to its first question. pairingNb is left alone on purpose of the count:
// rounds before a retry still belong to the same series.
void ConnectionManager::ResetWizardValues() {
  _consoleType.reset();
  _gameVersion = 0;
  _pairingCode.reset();
  connectionError.reset();
  _pressAShown = false;
  _sameNetworkShown = false;
  pairingScreenShowed = false;
}

}  // namespace kx
