// UiManager: the single owner of what the phone shows. Four stacked display
// layers (content with transitions, game popups, the waiting screen,
// application popups), the back key, the safe-area spacers, and the
// phone-side end of the game's interface messages: it has the screen
// builders turn them into screens, applies input setups, keeps the mapping
// from swipes, taps and long presses to the game's commands, and sends every
// command a console-driven control emits.
//
//   Element* root = ...;                          // e.g. a canvas
//   UiManager* ui = UiManager::Create(root);      // the "ui_root" layout + the manager
//   ui->DisplayAppPopupScreen(popup, 5, false, UiSounds::SoundIds::NotifWarning);
//
// Threading: frame thread only; the session raises its events there.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "json/json.h"
#include "platform/engine/component.h"
#include "platform/engine/event.h"
#include "platform/engine/weak_ref.h"
#include "platform/ui/layout/geometry.h"
#include "ui/screen_builders.h"
#include "ui/ui_sounds.h"

namespace kx::ui {
class RectTransform;
}

namespace kx {

class ConsoleNetworkManager;
class TransitionManager;
class UiLayer;
class UiScreen;

// Directions of the touch-gesture library.
enum class SwipeDirection : int32_t { Left = 0, Right = 1, Down = 2, Up = 3, Any = 4 };

// The screen size in interface units, set once at start-up.
struct ScreenModel {
  static inline float Width = 0;
  static inline float Height = 0;
};

struct UiManagerSettings {
  // The root interface element, looked up by name when the manager is made.
  std::string rootName = "UiRoot";
  // The four layers below the root, bottom to top.
  std::array<std::string, 4> layerNames = {"ContentLayer", "GamePopupLayer", "WaitingLayer", "AppPopupLayer"};
  // The template UiManager::Create instantiates.
  std::string layoutTemplate = "ui_root";
  int targetFrameRate = 60;
  // Where commands go; empty: the console session's Send.
  std::function<void(const LightJSON::JSONPtr&)> commandSink;
};

class UiManager : public Component {
 public:
  using Action = std::function<void()>;
  using JSONPtr = LightJSON::JSONPtr;

  static constexpr float SAFE_AREA_HEIGHT_THRESHOLD = 28;

  // The manager of this app: set when it is made, cleared when it goes.
  static inline UiManager* Instance = nullptr;
  // Asked first when the back key goes down (the fullscreen video); true
  // when it used the key, which then reaches no layer.
  static inline std::function<bool()> BackKeyFirst;

  explicit UiManager(UiManagerSettings settings = {});
  ~UiManager() override;

  // Instantiates the layout template under `parent` and puts a manager on
  // its root (registering this library's components first). Null, after a
  // log line, when the template cannot be made.
  static UiManager* Create(Element* parent, UiManagerSettings settings = {});

  // --- display operations ---
  void DisplayUIScreen(UiScreen* newScreen, bool skipTransition = false);
  void DisplayGamePopupScreen(UiScreen* newScreen);
  void DisplayWaitingScreen(UiScreen* newScreen);
  void DisplayAppPopupScreen(UiScreen* newScreen, float timeout = 0, bool skipTransitionBetweenScreens = false,
                             int32_t popupSound = -1, bool showBackground = true);
  void DisplayAppPopupScreen(UiScreen* newScreen, float timeout, bool skipTransitionBetweenScreens,
                             UiSounds::SoundIds popupSound, bool showBackground = true) {
    DisplayAppPopupScreen(newScreen, timeout, skipTransitionBetweenScreens, static_cast<int32_t>(popupSound),
                          showBackground);
  }
  void CloseCurrentScreen();
  void DisplayLanding(bool skipTransition = false);
  void ShowSettings(bool fromGame);
  void ShowControllerTutorial();
  void PrepareScreenTransition();
  void UndisplayTransition();

  // Stretches `rect` over the spacers to the screen edges, when both exist.
  void SetRectFullSize(ui::RectTransform* rect) const;
  float TopSpacerH() const { return topSpacerH; }
  float BottomSpacerH() const { return bottomSpacerH; }
  float GetTotalVerticalSpacer() const { return topSpacerH + bottomSpacerH; }
  // Reads the safe area and sets the spacers below the root (start-up).
  void AdjustSafeAreaSpacers();

  bool InvertDirection() const;
  void SetInvertDirection(bool value);

  // Hands `command` to the console session unchanged.
  void SendCommand(const JSONPtr& command);

  // --- console event handlers ---
  void UIMessageReceived(const JSONPtr& message);
  void ShortcutNavMessageReceived(const JSONPtr& message);
  void SetupMessageReceived(const JSONPtr& inputSetup);
  void InputMessageReceived(const JSONPtr& message);
  void OnEnableCarousel(bool enabled, bool applyOnPopup);
  void OnOpenPhoneKeyboard(bool isPassword);
  void LongPressEnabled(bool longPress);

  // --- state ---
  UiScreen* CurrentUiScreen() const;
  UiScreen* currentGamePopupScreen() const;
  const JSONPtr& disabledSetupData() const { return _disabledSetupData; }
  const std::map<SwipeDirection, Action>& CallbackDir() const { return callbackDir; }
  const Action& CallbackTap() const { return callbackTap; }
  const Action& CallbackLongPress() const { return callbackLongPress; }
  bool LongPress() const { return longPress; }
  // Shown in the in-game header; set by the connection flow.
  std::string pairingCode;
  ui::Rect safeArea() const { return _safeArea; }
  Element* rootElement() const { return _root.Get(); }

  // Bottom to top: content, game popup, waiting, application popup.
  UiLayer* layer(size_t index) const;
  UiLayer* uiLayer() const { return layer(0); }
  UiLayer* gamePopupLayer() const { return layer(1); }
  UiLayer* waitingLayer() const { return layer(2); }
  UiLayer* appPopupLayer() const { return layer(3); }
  TransitionManager* transitionManager() const;

  // Null restores the template builder.
  void SetConsoleScreenBuilder(IConsoleScreenBuilder* builder);
  void SetAppScreenBuilder(IAppScreenBuilder* builder);
  IConsoleScreenBuilder& consoleScreenBuilder() const { return *_consoleBuilder; }
  IAppScreenBuilder& appScreenBuilder() const { return *_appBuilder; }

  const UiManagerSettings& settings() const { return _settings; }

  // Busy only with a back press not yet handed to the layers.
  double IdleSeconds() const override;

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;
  void OnApplicationPause(bool paused) override;

 private:
  void FindRootAndLayers();
  // The spacer heights from the platform's safe area.
  void ReadSafeArea();
  void Subscribe();
  UiScreen* TargetScreen(bool applyOnPopup) const;
  void Display(size_t layerIndex, UiScreen* screen, float timeout, bool skipTransition, bool showBackground);

  UiManagerSettings _settings;
  WeakRef<Element> _root;
  std::array<WeakRef<UiLayer>, 4> layers;
  JSONPtr _disabledSetupData;
  WeakRef<UiScreen> currentUIScreen;
  WeakRef<UiScreen> _currentGamePopupScreen;
  std::map<SwipeDirection, Action> callbackDir;
  Action callbackTap;
  Action callbackLongPress;
  // Shared with the tap and long-press actions, which read it when the
  // gesture happens (they may outlive the manager).
  std::shared_ptr<bool> _longPress = std::make_shared<bool>(false);
  bool& longPress = *_longPress;
  bool invertDirection = false;
  ui::Rect _safeArea;
  float topSpacerH = 0;
  float bottomSpacerH = 0;
  bool _backKeyPressed = false;
  SubscriptionBag _subscriptions;
  Subscription _backKey;
  TemplateScreenBuilder _templateBuilder;
  IConsoleScreenBuilder* _consoleBuilder = &_templateBuilder;
  IAppScreenBuilder* _appBuilder = &_templateBuilder;
};

}  // namespace kx
