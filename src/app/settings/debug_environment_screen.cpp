/*
 * Runs a form whose two text fields are filled from the player prefs on start and written back
 * when OK is tapped. The buttons are found by name among the children, so the template has to keep
 * those names. OK and Reset save the prefs before they return to the settings; closing stores
 * nothing.
 */
#include "app/settings/debug_environment_screen.h"

#include <utility>

#include "app/audio/audio_manager.h"
#include "app/core/pref_keys.h"
#include "notifications/toast.h"
#include "platform/engine/element.h"
#include "platform/storage/player_prefs.h"
#include "platform/ui/widgets/selectable.h"
#include "platform/ui/widgets/input_field.h"
#include "ui/ui_manager.h"

namespace kx {

namespace {

platform::PlayerPrefs& Prefs() { return platform::PlayerPrefs::Instance(); }

void ShowSettingsAgain() {
  if (UiManager* ui = UiManager::Instance) ui->ShowSettings(false);
}

}  // namespace

void DebugEnvironmentScreen::BindButtons() {
  const std::pair<const char*, void (DebugEnvironmentScreen::*)()> buttons[] = {
      {"BtnClose", &DebugEnvironmentScreen::Close},
      {"BtnReset", &DebugEnvironmentScreen::Reset},
      {"BtnOk", &DebugEnvironmentScreen::OnOkPressed}};
  // The handlers hold a weak reference, so a tap that arrives after the screen is gone does
  // nothing.
  WeakRef<DebugEnvironmentScreen> self(this);
  for (const auto& [name, action] : buttons) {
    Element* child = element()->FindDeep(name);
    auto* button = child ? child->GetComponent<ui::Button>() : nullptr;
    // A template may leave a button out; the others are still bound.
    if (!button) continue;
    // The member pointer is copied into the handler, because the table it comes from ends with
    // this function.
    button->OnClick.Subscribe(this, [self, action = action]() {
      if (DebugEnvironmentScreen* screen = self.Get()) (screen->*action)();
    });
  }
}

void DebugEnvironmentScreen::Start() {
  // Bound here rather than in Awake: a template adds the root's components
  // before it makes the children.
  BindButtons();
  if (ui::InputField* field = BuildIdField.Get()) field->SetText(Prefs().GetString(PrefKeys::DebugBuildId));
  if (ui::InputField* field = OnlineServerField.Get()) field->SetText(Prefs().GetString(PrefKeys::DebugOnlineServer));
}

void DebugEnvironmentScreen::Reset() {
  Prefs().DeleteKey(PrefKeys::DebugBuildId);
  Prefs().DeleteKey(PrefKeys::DebugOnlineServer);
  Prefs().Save();
  ShowSettingsAgain();
}

void DebugEnvironmentScreen::OnOkPressed() {
  Prefs().SetString(PrefKeys::DebugBuildId, BuildIdField ? BuildIdField->text() : "");
  // An unset field is stored as an empty text, which ApplyDebugOnlineServer takes as no server
  // chosen.
  Prefs().SetString(PrefKeys::DebugOnlineServer, OnlineServerField ? OnlineServerField->text() : "");
  Prefs().Save();
  Toast::ShowToast(kRestartToast);
  ShowSettingsAgain();
}

void DebugEnvironmentScreen::Close() {
  AudioManager::PlaySound(AudioManager::SoundIds::Back);
  if (UiManager* ui = UiManager::Instance) ui->DisplayLanding();
}

}  // namespace kx
