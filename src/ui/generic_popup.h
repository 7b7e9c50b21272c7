// GenericPopup: the shared frame of a popup layer's stackable popups: a
// container for the stacked popups, a close button, a previous-popup button,
// a small transition overlay of its own and an invisible area that catches
// clicks while the stacked popups move.
//
// Threading: frame thread only.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/weak_ref.h"
#include "platform/ui/templates/component_registry.h"

namespace kx::ui {
class Animator;
class Button;
}  // namespace kx::ui

namespace kx {

class GenericPopup : public Component, public ui::ITemplateLoaded {
 public:
  WeakRef<Element> containerPopup;
  WeakRef<ui::Button> closeButton;
  WeakRef<ui::Button> previousPopupButton;
  WeakRef<ui::Animator> waitingTransitionPopup;
  WeakRef<Element> blockPopupClick;

  // Each fires the trigger of the same name on the element's animator.
  void PopupIn(Element* popup);
  void PopupOut(Element* popup);
  void PopupAside(Element* popup);
  void PopupPutBack(Element* popup);
  // Shows or releases the frame's own overlay (when that overlay is active).
  void TransitionPopup(bool show);
  void BlockPopup(bool block);
  // The close button: closes the application popup layer.
  void ClosePage();

  // The close button works from the first frame the frame shows, even when
  // the frame starts hidden.
  void OnTemplateLoaded() override { BindCloseButton(); }

 protected:
  void Start() override;
  // Hiding the frame drops every stacked popup.
  void OnDisable() override;

 private:
  void BindCloseButton();
  bool closeBound_ = false;
};

}  // namespace kx
