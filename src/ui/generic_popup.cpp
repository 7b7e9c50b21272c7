/*
 * Drives the shared popup frame: animator triggers for single popups, a transition bool on the
 * frame's overlay, and the click blocker. The close button leads to ClosePage, which asks
 * UiManager to clear the application popup layer. Disabling the frame destroys whatever its
 * container holds, which is how stacked popups end.
 */
#include "ui/generic_popup.h"

#include "platform/engine/element.h"
#include "platform/engine/engine.h"
#include "platform/ui/animation/animator.h"
#include "platform/ui/widgets/selectable.h"
#include "ui/ui_manager.h"
#include "ui/ui_sounds.h"

namespace kx {

namespace {
void Fire(Element* popup, const char* trigger) {
  if (!popup) return;
  if (auto* animator = popup->GetComponent<ui::Animator>()) animator->SetTrigger(trigger);
}
}  // namespace

void GenericPopup::PopupIn(Element* popup) { Fire(popup, "PopupIn"); }
void GenericPopup::PopupOut(Element* popup) { Fire(popup, "PopupOut"); }
void GenericPopup::PopupAside(Element* popup) { Fire(popup, "PopupAside"); }
void GenericPopup::PopupPutBack(Element* popup) { Fire(popup, "PopupPutBack"); }

void GenericPopup::TransitionPopup(bool show) {
  ui::Animator* animator = waitingTransitionPopup.Get();
  if (animator && animator->element()->ActiveInHierarchy()) animator->SetBool("ShowTransition", show);
}

void GenericPopup::BlockPopup(bool block) {
  if (Element* area = blockPopupClick.Get()) area->SetActive(block);
}

void GenericPopup::ClosePage() {
  UiSounds::Play(UiSounds::SoundIds::CloseWindow);
  if (UiManager* manager = UiManager::Instance) {
    manager->UndisplayTransition();
    manager->DisplayAppPopupScreen(nullptr);
  }
}

void GenericPopup::Start() { BindCloseButton(); }

// Runs from both OnTemplateLoaded and Start. closeBound_ stops the second call from subscribing
// again, which would run ClosePage twice per click; a missing button leaves it false, so a later
// call can still bind.
void GenericPopup::BindCloseButton() {
  ui::Button* button = closeButton.Get();
  if (closeBound_ || !button) return;
  closeBound_ = true;
  button->OnClick.Subscribe(this, [this] { ClosePage(); });
}

void GenericPopup::OnDisable() {
  if (engine().isQuitting()) return;
  if (Element* container = containerPopup.Get()) {
    for (Element* child : container->children()) Element::Destroy(child);
  }
}

}  // namespace kx
