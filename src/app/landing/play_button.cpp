/*
 * Drives the landing screen with two components: PlayButton turns discovery events into text,
 * animation and enabled state, while LandingScreen asks for discoveries and handles settings and
 * exit. They never call each other; LandingScreen calls the connection manager, and the manager's
 * events reach PlayButton. A start event clears the remembered console, and a finish event with
 * exactly one console stores it. OpenStart reads that console to choose between connecting
 * directly, launching the connection flow and showing the tutorial.
 */
#include "app/landing/play_button.h"

#include "app/core/pref_keys.h"
#include "app/statistics/statistics.h"
#include "connection/connection_manager.h"
#include "connection/wizard/wizard_screen_builder.h"
#include "localization/custom_values.h"
#include "localization/localization_manager.h"
#include "network/console/title_database.h"
#include "platform/device/system_actions.h"
#include "platform/log/log.h"
#include "platform/storage/player_prefs.h"
#include "platform/ui/animation/animator.h"
#include "platform/ui/widgets/selectable.h"
#include "platform/ui/widgets/text.h"
#include "ui/popup_manager.h"
#include "ui/ui_manager.h"
#include "ui/ui_screen.h"
#include "ui/ui_sounds.h"

namespace kx {

namespace {

using Sounds = UiSounds::SoundIds;

// Gives an empty text when there is no localization manager, so callers can set labels without
// checking first.
std::string Localized(int32_t id, const CustomValues* values = nullptr) {
  return LocalizationManager::Instance ? LocalizationManager::Instance->GetLocalizedString(id, values)
                                       : std::string();
}

// These numbers go to the animator as its DiscoveryState integer, so renumbering them changes what
// the animator receives.
enum DiscoveryState { kSearching = 1, kReadyForWizard = 2, kOneConsole = 3, kNoWifi = 4 };

}  // namespace

void PlayButton::Awake() {
  if (Element* parent = element()->parent()) parentPlayAnimator = parent->GetComponent<ui::Animator>();
  playButton = GetComponent<ui::Button>();
  // The manager is looked up once, here: it has to exist before this component wakes for the
  // button to follow discoveries.
  if (ConnectionManager* manager = ConnectionManager::Instance) {
    Track(manager->OnConsoleDiscoveryStarted.Subscribe([this] { OnDiscoveryStarted(); }));
    Track(manager->OnConsoleDiscoveryFailed.Subscribe([this](ConnectionManager::DiscoveryError error) {
      if (error == ConnectionManager::DiscoveryError::NoWifi) OnDiscoveryFailedNoWifi();
    }));
    Track(manager->OnConsoleDiscoveryFinished.Subscribe(
        [this](const std::vector<ConsoleServer>& consoles) { OnDiscoveryFinished(consoles); }));
  }
}

// Animator and button are optional, and each is updated without the other. Searching passes
// enabled as false; the no-Wi-Fi and finished states pass true and make the button tappable again.
void PlayButton::SetState(int state, bool alphaIn, bool enabled) {
  if (ui::Animator* animator = parentPlayAnimator.Get()) {
    animator->SetBool("AlphaIn", alphaIn);
    animator->SetInteger("DiscoveryState", state);
  }
  if (ui::Button* button = playButton.Get()) button->SetInteractable(enabled);
}

void PlayButton::OnDiscoveryStarted() {
  // Cleared before anything else, since OpenStart would otherwise connect to a console found by an
  // earlier discovery.
  consoleServer_.reset();
  SetState(kSearching, false, false);
  if (ui::Text* text = discoveryText.Get()) text->SetText(Localized(30016));
}

void PlayButton::OnDiscoveryFailedNoWifi() {
  if (ui::Text* text = playText.Get()) text->SetText(Localized(20001955));
  if (ui::Text* text = discoveryText.Get()) text->SetText("");
  // The button stays enabled without Wi-Fi, so a tap can still lead to the connection flow or the
  // tutorial.
  SetState(kNoWifi, true, true);
  log::Error("PlayButton : Discovery not done, wifi not available");
}

void PlayButton::OnDiscoveryFinished(const std::vector<ConsoleServer>& consoles) {
  std::string detail;
  int state = kReadyForWizard;
  // One result is the only case that allows a direct connection. With none, or with three, nothing
  // is stored, the state stays kReadyForWizard and the label is text 12764.
  if (consoles.size() == 1) {
    consoleServer_ = consoles.front();
    const int32_t version = TitleDatabase::ExtractGameVersion(consoleServer_->TitleId.value_or(""));
    // A version of 0 leaves the name without a number; a version of 4 would append a space and 4.
    const CustomValues values = {{"GAME_VERSION", version != 0 ? "Kinexa " + std::to_string(version) : "Kinexa"},
                                 {"PLATFORM_NAME", consoleServer_->DisplayName.value_or("")}};
    detail = Localized(20001954, &values);
    state = kOneConsole;
  }
  if (ui::Text* text = playText.Get()) text->SetText(state == kOneConsole ? detail : Localized(12764));
  if (ui::Text* text = discoveryText.Get()) text->SetText("");
  SetState(state, true, true);
}

void PlayButton::OpenStart() {
  UiSounds::Play(Sounds::Validation);
  Statistics::LaunchWizardSession("PlayButton");
  ConnectionManager* manager = ConnectionManager::Instance;
  if (!manager) return;
  // The remembered console wins over the tutorial check, so a first tap with one console found
  // connects at once and leaves the tutorial for a later tap.
  if (consoleServer_) {
    // The one-tap connection is the automatic pairing, as when the wizard's
    // own discovery finds one console.
    Statistics::SetWizardPairingMethod("Auto-Connect");
    manager->ConnectToConsole(*consoleServer_);
    return;
  }
  platform::PlayerPrefs& prefs = platform::PlayerPrefs::Instance();
  if (prefs.HasKey(PrefKeys::PlayModeAlreadyLaunched)) {
    manager->LaunchConnectionFlow();
    return;
  }
  if (UiManager::Instance) UiManager::Instance->ShowControllerTutorial();
  // Stored when the tutorial is requested, not when it is completed, so the next tap without a
  // found console goes to the connection flow.
  prefs.SetInt(PrefKeys::PlayModeAlreadyLaunched, 1);
  prefs.Save();
}

void LandingScreen::Start() {
  Track(PopupManager::OnPopupDisplayed().Subscribe([](bool displayed) {
    if (!displayed && ConnectionManager::Instance) ConnectionManager::Instance->StartBackgroundDiscovery();
  }));
  Element* root = element();
  if (Element* settings = root->Find("SettingsBtn")) {
    if (auto* button = settings->GetComponent<ui::Button>()) {
      button->OnClick.Subscribe(this, [this] {
        OpenSettings();
        Statistics::LaunchWizardSession("SettingsButton");
      });
    }
  }
  if (Element* back = root->Find("HardwareBackButton")) {
    if (auto* button = back->GetComponent<ui::Button>()) {
      button->OnClick.Subscribe(this, [this] { ShowAppExitConfirmPopup(); });
      if (auto* screen = GetComponent<UiScreen>()) screen->RegisterBackButton(button);
    }
  }
  if (ConnectionManager::Instance) ConnectionManager::Instance->StartBackgroundDiscovery();
}

void LandingScreen::OnApplicationPause(bool paused) {
  // Consoles may have come or gone while the app was in the background, so resuming looks again.
  if (!paused && ConnectionManager::Instance) ConnectionManager::Instance->StartBackgroundDiscovery();
}

void LandingScreen::OpenSettings() {
  UiManager* ui = UiManager::Instance;
  if (!ui) return;
  UiScreen* settings = ui->appScreenBuilder().BuildSettingsScreen(false);
  UiSounds::Play(Sounds::ConfigPanelOpen);
  ui->DisplayAppPopupScreen(settings, 0, true, -1, true);
}

void LandingScreen::ShowAppExitConfirmPopup() {
  UiManager* ui = UiManager::Instance;
  WizardScreenBuilder* builder = WizardScreenBuilder::Current();
  if (!ui || !builder) return;
  // The answer arrives after this method has returned, so the callback looks up UiManager again
  // instead of capturing ui.
  UiScreen* popup = builder->BuildErrorPopup(Localized(12912), [](bool yes) {
    if (yes) {
      platform::QuitApplication();
    } else if (UiManager::Instance) {
      UiManager::Instance->DisplayAppPopupScreen(nullptr, 0, false, -1, true);
    }
  });
  ui->DisplayAppPopupScreen(popup, 0, false, -1, true);
}

void LandingScreen::CloseCurrentScreen() {
  if (UiManager::Instance) UiManager::Instance->CloseCurrentScreen();
}

}  // namespace kx
