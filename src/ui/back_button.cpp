/*
 * Connects buttons to back navigation when their components start. One component registers its
 * button with the nearest screen above; the other subscribes a click handler that plays a sound
 * and closes the popup.
 */
#include "ui/back_button.h"

#include "platform/engine/element.h"
#include "platform/log/log.h"
#include "platform/ui/widgets/selectable.h"
#include "ui/ui_manager.h"
#include "ui/ui_screen.h"
#include "ui/ui_sounds.h"

namespace kx {

void BackButton::Start() {
  button_ = GetComponent<ui::Button>();
  if (!button_) {
    log::Error("BackButton: no button on " + element()->Path());
    return;
  }
  if (UiScreen* screen = element()->GetComponentInParent<UiScreen>()) {
    screen->RegisterBackButton(button_.Get());
  } else {
    log::Error("BackButton: no screen above " + element()->Path());
  }
}

void BackButton::OnDestroy() {
  // Clears every subscriber of the button, not just those of one owner. The weak reference is null
  // if the button was missing or is already gone.
  if (ui::Button* button = button_.Get()) button->OnClick.Clear();
}

void BasicBackButton::Start() {
  auto* button = GetComponent<ui::Button>();
  if (!button) {
    log::Error("BasicBackButton: no button on " + element()->Path());
    return;
  }
  button->OnClick.Subscribe(this, [] {
    UiSounds::Play(UiSounds::SoundIds::Back);
    if (UiManager* manager = UiManager::Instance) manager->DisplayAppPopupScreen(nullptr);
  });
}

}  // namespace kx
