// The controller that takes the player from an open app to a phone paired
// with a running game: silent background discoveries for the Play button,
// the connection flow with its filter on what the player told the wizard,
// the choice of the one help screen that fits, the connection itself and
// the reactions to the session's connected and disconnected events, punch
// pairing through the online service, and the texts of pairing-code errors.
//
// A component on the start scene's element that carries the discovery
// manager, which it finds at Start. It makes itself Instance when it is
// created. Frame thread only: the session, discovery and online promises
// all report there. Screens it builds are handed to UiManager's layers.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "connection/local_address/network_interfaces.h"
#include "connection/self_test/network_self_test.h"
#include "network/console/console_server.h"
#include "network/console/console_type.h"
#include "online/http/http_request_state.h"
#include "platform/build_settings.h"
#include "platform/engine/component.h"
#include "platform/engine/event.h"

namespace kx {

class ConsoleDiscoveringManager;
class UiScreen;
class WizardScreenBuilder;

class ConnectionManager : public Component {
 public:
  enum class DiscoveryError : int32_t { NoWifi = 0, Timeout = 1 };

  static inline ConnectionManager* Instance = nullptr;
  // Punch pairing sends only the address that best matches the console's
  // subnet instead of every private address (a build setting, off).
  static inline bool bSendOnlyBestLocalIp = build::KX_SEND_ONLY_BEST_LOCAL_IP;

  // Null: the machine's own interfaces.
  explicit ConnectionManager(std::shared_ptr<INetworkInterfaces> interfaces = nullptr);
  ~ConnectionManager() override;

  Event<> OnConsoleDiscoveryStarted;
  Event<DiscoveryError> OnConsoleDiscoveryFailed;
  Event<const std::vector<ConsoleServer>&> OnConsoleDiscoveryFinished;

  int32_t pairingNb = 0;
  std::optional<HTTPReqStateStatusCode> connectionError;
  bool pairingScreenShowed = false;

  int32_t GameVersion() const { return _gameVersion; }
  std::optional<kx::ConsoleType> ConsoleType() const { return _consoleType; }
  const std::optional<std::string>& PairingCode() const { return _pairingCode; }
  bool displayWizards() const { return _displayWizards; }
  bool pressAShown() const { return _pressAShown; }
  bool sameNetworkShown() const { return _sameNetworkShown; }

  void StartBackgroundDiscovery();
  void LaunchConnectionFlow();
  void ConnectToConsole(const ConsoleServer& console);
  void ShowAppropriateHelpWizardScreen();

  void ShowSelectYourGameScreen();
  void ShowPairingCodeScreen();
  void ShowSelectYourPlatformScreen();
  void ShowSelectYourConsoleScreen(const std::vector<ConsoleServer>& consoles);
  void ShowPressAScreen();
  void ShowSameNetworkScreen();
  void ShowNetworkAboutScreen();
  void ShowNintendoOnlineScreen();
  void ShowFailScreen();
  void ShowErrorPairingScreen();
  void ShowWizardErrorScreen(const std::string& message, const std::string& trackingName);
  void ShowIncompatibleGameErrorScreen();
  // The fail screen's "why is my console not found" page.
  void ShowNetworkSelfTestScreen();
  // What the self-test checks: this manager's interfaces, the discovery
  // manager and relay beside it, the consoles already known and the
  // controller service.
  NetworkSelfTest::Sources SelfTestSources() const;

  void OnConsoleSelected(const ConsoleServer& console);
  void OnPlatformSelected(std::optional<kx::ConsoleType> type);
  void OnGameSelected(int32_t gameVersion);
  void OnPressAValidated();
  void OnSameNetworkOkValidated();
  void OnSameNetworkDontKnowClicked();
  void OnNetworkAboutOkValidated();
  void OnFailScreenRetry();
  void OnShowAssistant();
  void OnPressPairingScreenValidated(const std::string& pairingCode);

  void ResetConsoleType() { _consoleType.reset(); }
  void ResetGameVersion() { _gameVersion = 0; }
  void ResetPairingCode() { _pairingCode.reset(); }
  void SetPairingCode(std::optional<std::string> code) { _pairingCode = std::move(code); }
  void ResetPressAShow() { _pressAShown = false; }
  void ResetSameNetworkShown() { _sameNetworkShown = false; }
  void ResetWizardValues();

  void LaunchWifiSettings();
  bool IsWifiConnected() const;

  // Session and discovery handlers (public for the tests that drive the
  // decisions without a console).
  void OnDiscoveryCompleted(const std::vector<ConsoleServer>& consoles,
                            const std::optional<HTTPReqStateStatusCode>& error);
  void OnConsoleConnected(int32_t gameVersion, const std::string& titleID, int32_t protocolVersion,
                          const std::string& platformName, const std::string& consoleName);
  void OnConsoleDisconnected(const std::string& errorMessage, bool hadConnection);
  void OnPunchPairing(int32_t localPort, const std::string& consoleIP);
  void NewProfileReceived(const LightJSON::JSONPtr& message);
  void HandleErrorCode();

  static constexpr const char* kLogPrefix = "ConnectionManager : ";

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  void DisplayWizardFilterdConsole(const std::vector<ConsoleServer>& consoles);
  bool Matches(const ConsoleServer& console) const;
  void TakeConsoleChoice(const ConsoleServer& console);
  // A console type and a known game version that this phone can play.
  bool IsPlayable() const;
  void ShowWizard(UiScreen* screen, const std::string& trackingName);
  void ShowErrorPopup(int32_t textId, int32_t sound);
  void DisplayLandingScreen();
  WizardScreenBuilder* Builder() const;

  std::shared_ptr<INetworkInterfaces> _interfaces;
  bool _displayWizards = true;
  // The running round was started here. Rounds started by others (the
  // command line's --discover) only feed OnConsoleDiscoveryFinished.
  bool _roundIsOurs = false;
  ConsoleDiscoveringManager* _consoleDiscoveringManager = nullptr;
  std::optional<kx::ConsoleType> _consoleType;
  int32_t _gameVersion = 0;
  std::optional<std::string> _pairingCode;
  bool _pressAShown = false;
  bool _sameNetworkShown = false;
  SubscriptionBag _subscriptions;
};

}  // namespace kx
