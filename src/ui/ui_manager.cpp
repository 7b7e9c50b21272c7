/*
 * Connects the console session, the back key and the app's own requests to four display layers.
 * Create instantiates the layout and adds the manager; Awake finds the layers and measures the
 * safe area; Start subscribes to the session and shows the landing screen. Interface messages pass
 * through the console builder to become screens, and Display hands these to a layer by index.
 * Input messages replace the gesture callbacks, whose commands leave through SendCommand. The
 * disabled setup of one interface message is remembered, so that a later input setup can show it
 * as the waiting screen.
 */
#include "ui/ui_manager.h"

#include <limits>
#include <utility>

#include "app/core/pref_keys.h"
#include "network/protocol/json_parse_helper.h"
#include "network/protocol/json_read.h"
#include "network/session/console_network_manager.h"
#include "platform/engine/application.h"
#include "platform/engine/element.h"
#include "platform/engine/engine.h"
#include "platform/log/log.h"
#include "platform/storage/player_prefs.h"
#include "platform/ui/layout/canvas.h"
#include "platform/ui/input/back_key.h"
#include "platform/ui/layout/layout.h"
#include "platform/ui/layout/rect_transform.h"
#include "platform/ui/render/screen.h"
#include "platform/ui/templates/template_library.h"
#include "ui/command_events.h"
#include "ui/console_screen_parts.h"
#include "ui/register_ui_components.h"
#include "ui/safe_area_spacer.h"
#include "ui/transition_manager.h"
#include "ui/ui_layer.h"
#include "ui/ui_screen.h"
#include "ui/ui_statistics_hooks.h"

namespace kx {

using LightJSON::JSON;

namespace {

// The input bindings outlive the manager (screens keep copies), so they send
// through whoever is there when the gesture happens.
void SendFromBinding(const LightJSON::JSONPtr& command) {
  // Tap and long press are bound even when the game offered no VALID command, so null can arrive
  // here and is ignored.
  if (!command) return;
  // While a manager exists its commandSink setting applies; without one the command goes straight
  // to the session.
  if (UiManager* manager = UiManager::Instance) {
    manager->SendCommand(command);
  } else if (ConsoleNetworkManager* session = ConsoleNetworkManager::Instance) {
    session->Send(command);
  }
}

// One serialised command of the input collection; none when absent, empty or
// unreadable.
LightJSON::JSONPtr ReadInputCommand(const LightJSON::JSONPtr& availableInput, const char* key) {
  // The command arrives as JSON text inside a string member, hence the second parse below. Missing
  // text is ordinary and returns quietly; only text that does not parse is logged.
  const std::string text = protocol::ReadText(availableInput, key);
  if (text.empty()) return nullptr;
  LightJSON::JSONPtr command = JSON::TryParse(text);
  if (!command) log::Warning(std::string("UIManager: unreadable ") + key + " command in the input collection");
  return command;
}

}  // namespace

UiManager::UiManager(UiManagerSettings settings) : _settings(std::move(settings)) {}

UiManager::~UiManager() {
  // Only the manager that Instance names clears it, so a newer one that has taken its place stays
  // registered.
  if (Instance == this) Instance = nullptr;
}

UiManager* UiManager::Create(Element* parent, UiManagerSettings settings) {
  auto& library = ui::TemplateLibrary::Default();
  // The registry must know the layout's components before the template that uses them is
  // instantiated.
  RegisterUiScreenComponentsOnce(library.registry());
  Element* root = library.Instantiate(settings.layoutTemplate, parent);
  if (!root) {
    log::Error("UIManager: cannot create the layout '" + settings.layoutTemplate + "'");
    return nullptr;
  }
  // The root gets its configured name before the manager is added, because FindRootAndLayers
  // compares the element's name with it. The name is also read before settings is moved from on
  // the next line.
  root->SetName(settings.rootName);
  return root->AddComponent<UiManager>(std::move(settings));
}

void UiManager::Awake() {
  if (Instance && Instance != this) log::Error("UIManager: a second manager was created; the newest one is used");
  Instance = this;
  FindRootAndLayers();
  // The chains ask for full-size rectangles when they start, which may be
  // before this manager's own start.
  ReadSafeArea();
  engine().clock().targetFrameRate = _settings.targetFrameRate;
  engine().application().neverSleep = true;
  // The press is only recorded here and handled in Update, so several presses before the next
  // Update count as one.
  _backKey = ui::BackKey::OnPressed().Subscribe([this] { _backKeyPressed = true; });
}

void UiManager::FindRootAndLayers() {
  Element* root = nullptr;
  // The manager's own element is preferred as the root. Otherwise each engine root is tried in
  // turn, first by its own name and then through its descendants, until one matches.
  if (element()->name() == _settings.rootName) {
    root = element();
  } else {
    for (Element* r : engine().roots()) {
      root = r->name() == _settings.rootName ? r : r->FindDeep(_settings.rootName);
      if (root) break;
    }
  }
  _root = root;
  if (!root) {
    log::Error("UIManager: no root element named " + _settings.rootName);
    return;
  }
  for (size_t i = 0; i < layers.size(); ++i) {
    Element* e = root->FindDeep(_settings.layerNames[i]);
    // A layer that is not found stays null; the others still work, and Display destroys screens
    // meant for the missing one.
    layers[i] = e ? e->GetComponent<UiLayer>() : nullptr;
    if (!layers[i]) log::Error("UIManager: no display layer " + _settings.layerNames[i]);
  }
}

void UiManager::Start() {
  // InvertDirection falls back on this same field when no preference is stored, so the default of
  // false is kept then.
  invertDirection = InvertDirection();
  AdjustSafeAreaSpacers();
  Subscribe();
  // Pixels divided by the canvas scale give interface units: 1080 pixels at a scale of 3 make a
  // width of 360. Without a root or canvas the scale is 1.
  const float scale = (_root && ui::RectOf(_root.Get())->canvas()) ? ui::RectOf(_root.Get())->canvas()->scaleFactor() : 1;
  ScreenModel::Width = static_cast<float>(ui::Screen::width()) / scale;
  ScreenModel::Height = static_cast<float>(ui::Screen::height()) / scale;
  if (StatisticsHooks::LaunchTrackingSession) StatisticsHooks::LaunchTrackingSession();
  // The overlay is skipped because this is the manager's first content screen and there is no
  // earlier one to cover.
  DisplayLanding(true);
  engine().application().allowedOrientations.portrait = true;
  engine().application().allowedOrientations.portraitUpsideDown = true;
}

void UiManager::Subscribe() {
  // The session is looked up once, so it has to exist before Start runs; this call does not pick
  // up one created later. The handlers capture this, which is why they go into the bag that
  // OnDestroy clears.
  if (ConsoleNetworkManager* session = ConsoleNetworkManager::Instance) {
    session->OnUIMessageReceived.Subscribe(&_subscriptions, [this](const JSONPtr& m) { UIMessageReceived(m); });
    session->OnShorcutNavMessageReceived.Subscribe(&_subscriptions,
                                                   [this](const JSONPtr& m) { ShortcutNavMessageReceived(m); });
    session->OnSetupMessageReceived.Subscribe(&_subscriptions, [this](const JSONPtr& m) { SetupMessageReceived(m); });
    session->OnInputMessageReceived.Subscribe(&_subscriptions, [this](const JSONPtr& m) { InputMessageReceived(m); });
    session->OnEnableCarousel.Subscribe(&_subscriptions,
                                        [this](bool enabled, bool onPopup) { OnEnableCarousel(enabled, onPopup); });
    session->OnOpenPhoneKeyboard.Subscribe(&_subscriptions, [this](bool isPassword) { OnOpenPhoneKeyboard(isPassword); });
    session->OnLongPressEnabled.Subscribe(&_subscriptions, [this](bool enabled) { LongPressEnabled(enabled); });
  } else {
    log::Warning("UIManager: no console session to listen to");
  }
  CommandEvents::OnSlide().Subscribe(&_subscriptions, [this](const JSONPtr& c) { SendCommand(c); });
  CommandEvents::OnPress().Subscribe(&_subscriptions, [this](const JSONPtr& c) { SendCommand(c); });
}

void UiManager::OnDestroy() {
  _subscriptions.Clear();
  _backKey.Reset();
  if (Instance == this) Instance = nullptr;
}

void UiManager::OnApplicationPause(bool paused) {
  const auto& hook = paused ? StatisticsHooks::SuspendTimers : StatisticsHooks::ResumeTimers;
  if (hook) hook();
}

double UiManager::IdleSeconds() const {
  return _backKeyPressed ? 0.0 : std::numeric_limits<double>::infinity();
}

void UiManager::Update() {
  if (!_backKeyPressed) return;
  // Cleared before the handlers run, so a press that arrives during them is kept for the next
  // Update.
  _backKeyPressed = false;
  if (BackKeyFirst && BackKeyFirst()) return;
  // Layers are asked from the top down, 3, 2, 1, 0, and the first to consume the key ends the
  // search. The unsigned index is compared before it is decremented, so the body does not run
  // again after 0.
  for (size_t i = layers.size(); i-- > 0;) {
    if (UiLayer* l = layers[i].Get(); l && l->HandleBackButton()) break;
  }
}

// --- layers ---------------------------------------------------------------

UiLayer* UiManager::layer(size_t index) const { return index < layers.size() ? layers[index].Get() : nullptr; }

TransitionManager* UiManager::transitionManager() const {
  // The transition chain sits on the content layer's element; the result is null when either is
  // missing, and callers check for it.
  UiLayer* content = uiLayer();
  return content ? content->element()->GetComponent<TransitionManager>() : nullptr;
}

UiScreen* UiManager::CurrentUiScreen() const { return currentUIScreen.Get(); }
UiScreen* UiManager::currentGamePopupScreen() const { return _currentGamePopupScreen.Get(); }

void UiManager::Display(size_t layerIndex, UiScreen* screen, float timeout, bool skipTransition, bool showBackground) {
  UiLayer* target = layer(layerIndex);
  if (!target) {
    log::Error("UIManager: display layer " + _settings.layerNames[layerIndex] + " missing; screen dropped");
    // The caller has handed the screen over, so it is destroyed when there is no layer to show it.
    // layerIndex must be below 4, as the message above indexes layerNames with it.
    if (screen) screen->OnDestroyScreen();
    return;
  }
  target->DisplayScreen(screen, timeout, skipTransition, showBackground);
}

void UiManager::DisplayUIScreen(UiScreen* newScreen, bool skipTransition) {
  // Recorded at once, even while the overlay still hides the new screen, so focus and carousel
  // messages go to it and not to the one being replaced.
  currentUIScreen = newScreen;
  Display(0, newScreen, 0, skipTransition, true);
  if (newScreen && StatisticsHooks::NewCurrentScreen) StatisticsHooks::NewCurrentScreen(newScreen->Name);
}

void UiManager::DisplayGamePopupScreen(UiScreen* newScreen) {
  _currentGamePopupScreen = newScreen;
  Display(1, newScreen, 0, false, true);
}

void UiManager::DisplayWaitingScreen(UiScreen* newScreen) {
  // Only a screen that covers the popup closes its keyboard: clearing the
  // waiting layer (input enabled again) leaves the player typing.
  UiScreen* popup = _currentGamePopupScreen.Get();
  if (newScreen && popup && popup->element()->CompareTag("SearchFieldPopup")) {
    if (auto* keyboard = popup->element()->GetComponentInChildren<IKeyboardPopup>(true)) keyboard->HideKeyboard();
  }
  Display(2, newScreen, 0, false, true);
}

void UiManager::DisplayAppPopupScreen(UiScreen* newScreen, float timeout, bool skipTransitionBetweenScreens,
                                      int32_t popupSound, bool showBackground) {
  // A null screen plays no sound, whatever popupSound says.
  if (popupSound != static_cast<int32_t>(UiSounds::SoundIds::NoSound) && newScreen) UiSounds::Play(popupSound);
  Display(3, newScreen, timeout, skipTransitionBetweenScreens, showBackground);
}

void UiManager::CloseCurrentScreen() {
  UiSounds::Play(UiSounds::SoundIds::CloseWindow);
  // Releases the content overlay as well, including one raised by PrepareScreenTransition with no
  // screen behind it. The null screen then goes to the application popup layer only; the content
  // and game popup layers get no request.
  UndisplayTransition();
  DisplayAppPopupScreen(nullptr);
}

void UiManager::DisplayLanding(bool skipTransition) {
  // A builder may return null, and then the current content stays as it is.
  if (UiScreen* landing = _appBuilder->BuildLandingScreen()) DisplayUIScreen(landing, skipTransition);
}

void UiManager::ShowSettings(bool fromGame) {
  if (UiScreen* settings = _appBuilder->BuildSettingsScreen(fromGame)) {
    DisplayAppPopupScreen(settings, 0, false, UiSounds::SoundIds::ConfigPanelOpen);
  }
}

void UiManager::ShowControllerTutorial() {
  if (UiScreen* tutorial = _appBuilder->BuildControllerTutorialScreen()) DisplayAppPopupScreen(tutorial);
}

void UiManager::PrepareScreenTransition() {
  if (TransitionManager* transitions = transitionManager()) transitions->PrepareScreenTransition();
}

void UiManager::UndisplayTransition() {
  if (TransitionManager* transitions = transitionManager()) transitions->UndisplayTransition();
}

void UiManager::SetConsoleScreenBuilder(IConsoleScreenBuilder* builder) {
  // The builder is not owned, so it must stay alive while it is set. Falling back to the template
  // builder keeps the pointer non-null, which is why it is used elsewhere without a check.
  _consoleBuilder = builder ? builder : &_templateBuilder;
}
void UiManager::SetAppScreenBuilder(IAppScreenBuilder* builder) { _appBuilder = builder ? builder : &_templateBuilder; }

// --- safe area --------------------------------------------------------------

void UiManager::ReadSafeArea() {
  _safeArea = ui::Screen::safeArea();
  const float screenHeight = static_cast<float>(ui::Screen::height());
  // The top spacer takes the safe area's offset from the lower edge.
  topSpacerH = _safeArea.y >= SAFE_AREA_HEIGHT_THRESHOLD ? _safeArea.y * 0.5f : 0;
  // On a screen 2400 high, a safe area starting at 60 with a height of 2240 leaves 2400 - 2300 =
  // 100, which makes a spacer of 50.
  const float topGap = screenHeight - (_safeArea.y + _safeArea.height);
  bottomSpacerH = topGap >= SAFE_AREA_HEIGHT_THRESHOLD ? topGap * 0.5f : 0;
}

void UiManager::AdjustSafeAreaSpacers() {
  // Awake has read these values already; reading them again keeps a later call in step with the
  // current safe area.
  ReadSafeArea();
  std::vector<SafeAreaSpacer*> spacers;
  if (_root) spacers = _root->GetComponentsInChildren<SafeAreaSpacer>(true);
  if (spacers.empty()) {
    log::Info("UIManager: no safe area spacers detected.");
    return;
  }
  for (SafeAreaSpacer* spacer : spacers) {
    auto height = [spacer](float value) {
      auto* layout = spacer->GetComponent<ui::LayoutElement>();
      // A spacer without a LayoutElement gets one, which later calls find and reuse.
      if (!layout) layout = spacer->element()->AddComponent<ui::LayoutElement>();
      layout->SetPreferredHeight(value);
    };
    switch (spacer->spacerType) {
      case SpacerType::Top:
        height(topSpacerH);
        break;
      case SpacerType::Bottom:
        height(bottomSpacerH);
        break;
      case SpacerType::Left:
      case SpacerType::Right:
        log::Error("UIManager: Horizontal spacers not managed!");
        break;
      case SpacerType::None:
      default:
        log::Error("UIManager: no SpacerType defined for SafeAreaSpacer " + spacer->element()->name() + ".");
        return;
    }
  }
}

void UiManager::SetRectFullSize(ui::RectTransform* rect) const {
  // Both heights must be positive, otherwise the rectangle is left untouched. With spacers of 30
  // and 50 the offsets become (0, 30) and (0, -50).
  if (!rect || !(topSpacerH > 0 && bottomSpacerH > 0)) return;
  rect->SetOffsetMax({0, topSpacerH});
  rect->SetOffsetMin({0, -bottomSpacerH});
}

// --- preferences ------------------------------------------------------------

bool UiManager::InvertDirection() const {
  auto& prefs = platform::PlayerPrefs::Instance();
  // A stored preference wins over the field, and only the value 1 counts as inverted.
  if (prefs.HasKey(PrefKeys::InverseAxis)) return prefs.GetInt(PrefKeys::InverseAxis) == 1;
  return invertDirection;
}

void UiManager::SetInvertDirection(bool value) {
  invertDirection = value;
  platform::PlayerPrefs::Instance().SetInt(PrefKeys::InverseAxis, value ? 1 : 0);
}

// --- console messages -------------------------------------------------------

void UiManager::SendCommand(const JSONPtr& command) {
  // A configured sink replaces the session entirely, so commands can be taken without any
  // connection.
  if (_settings.commandSink) {
    _settings.commandSink(command);
  } else if (ConsoleNetworkManager* session = ConsoleNetworkManager::Instance) {
    session->Send(command);
  } else {
    log::Info("UIManager: no console session; command dropped");
  }
}

UiScreen* UiManager::TargetScreen(bool applyOnPopup) const {
  return applyOnPopup ? _currentGamePopupScreen.Get() : currentUIScreen.Get();
}

void UiManager::UIMessageReceived(const JSONPtr& message) {
  JSONPtr disabled = JSONParseHelper::GetDisabledSetup(message);
  // Replaced by each interface message and cleared when the message has no such object, so
  // SetupMessageReceived cannot show one left from an earlier message.
  _disabledSetupData = (disabled && disabled->IsObject()) ? disabled : nullptr;
  JSONPtr setup = JSONParseHelper::GetSetupData(message);
  if (setup && setup->IsObject()) {
    const bool isPopup = JSONParseHelper::IsPopup(message);
    if (UiScreen* screen = _consoleBuilder->BuildGenericScreen(setup, isPopup)) {
      if (isPopup) {
        DisplayGamePopupScreen(screen);
      } else {
        DisplayUIScreen(screen);
      }
    }
  }
  // Applied last, because it may focus a row on the screen displayed just above and may need the
  // disabled setup stored at the top.
  JSONPtr inputSetup = JSONParseHelper::GetInputSetup(message);
  if (inputSetup && inputSetup->IsObject()) SetupMessageReceived(inputSetup);
}

void UiManager::SetupMessageReceived(const JSONPtr& inputSetup) {
  if (!JSONParseHelper::InputSetupEnabled(inputSetup)) {
    // With input disabled, the remembered setup becomes the waiting screen. If none is remembered,
    // the layers stay as they are.
    if (!_disabledSetupData) return;
    if (UiScreen* waiting = _consoleBuilder->BuildGenericScreen(_disabledSetupData, false)) {
      DisplayWaitingScreen(waiting);
    }
    return;
  }
  // Input is enabled again. The waiting layer is cleared before the target is looked up, so this
  // happens even when there is no screen to focus.
  DisplayWaitingScreen(nullptr);
  UiScreen* target = TargetScreen(JSONParseHelper::ApplyOnPopup(inputSetup));
  if (!target) return;
  if (auto* focus = target->element()->GetComponentInChildren<IConsoleFocusTarget>(true)) {
    focus->OnConsoleFocusMessage(JSONParseHelper::GetPreselectedRow(inputSetup),
                                 JSONParseHelper::GetPreselectedItem(inputSetup),
                                 JSONParseHelper::GetPreselectedAction(inputSetup));
  }
}

void UiManager::ShortcutNavMessageReceived(const JSONPtr& message) {
  // The bar is added to the content screen, not to a game popup; without a content screen the
  // message is ignored.
  if (UiScreen* current = currentUIScreen.Get()) _consoleBuilder->AddKX2019NavBar(current, message);
}

void UiManager::InputMessageReceived(const JSONPtr& message) {
  JSONPtr available = protocol::Member(message, "availableInput");
  JSONPtr right = ReadInputCommand(available, "RIGHT");
  JSONPtr left = ReadInputCommand(available, "LEFT");
  JSONPtr up = ReadInputCommand(available, "UP");
  JSONPtr down = ReadInputCommand(available, "DOWN");
  JSONPtr valid = ReadInputCommand(available, "VALID");

  // A direction the game did not declare gets no action, so that a swipe
  // that way is ignored (and does not count as the first-use swipe).
  callbackDir.clear();
  auto bind = [this](SwipeDirection direction, JSONPtr command) {
    // The action holds its own pointer to the command and does not capture the manager, so copies
    // kept by screens still work after the manager is gone.
    if (command) callbackDir[direction] = [command] { SendFromBinding(command); };
  };
  bind(SwipeDirection::Right, right);
  bind(SwipeDirection::Left, left);
  bind(SwipeDirection::Up, up);
  bind(SwipeDirection::Down, down);

  // Copied into a local so that the lambdas capture the shared flag and not this.
  std::shared_ptr<bool> longPressFlag = _longPress;
  // Tap and long press carry the same VALID command but test the flag for opposite values, so only
  // one of them sends it: the tap while the flag is false, the long press while it is true.
  callbackTap = [valid, longPressFlag] {
    if (!*longPressFlag) SendFromBinding(valid);
  };
  callbackLongPress = [valid, longPressFlag] {
    if (*longPressFlag) SendFromBinding(valid);
  };
}

void UiManager::OnEnableCarousel(bool enabled, bool applyOnPopup) {
  UiScreen* target = TargetScreen(applyOnPopup);
  if (!target) return;
  if (auto* carousel = target->element()->GetComponentInChildren<ICarouselView>(true)) {
    carousel->SetCarouselEnabled(enabled);
  }
}

void UiManager::OnOpenPhoneKeyboard(bool isPassword) {
  // Displayed as the game popup, which is where DisplayWaitingScreen looks for a keyboard to hide.
  if (UiScreen* popup = _consoleBuilder->BuildSearchFieldPopup(isPassword)) DisplayGamePopupScreen(popup);
}

// longPress is a reference to the shared flag, so tap and long-press actions bound earlier follow
// the new mode at once, without another input message.
void UiManager::LongPressEnabled(bool enabled) { longPress = enabled; }

}  // namespace kx
