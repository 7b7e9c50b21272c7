// UiLayer: one of the screen manager's four display layers. It forwards
// display requests to the screen chain on its own element and decides what
// the back key does on it.
//
// Threading: frame thread only.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/weak_ref.h"
#include "platform/ui/templates/component_registry.h"
#include "ui/screen_chain.h"

namespace kx {

class UiScreen;

class UiLayer : public Component, public ui::ITemplateLoaded {
 public:
  void DisplayScreen(UiScreen* screen, float timeout = 0, bool skipTransition = false, bool showBackground = true);
  // Whether the key was consumed: a layer in a transition swallows it, a
  // layer with a screen acts on it, an empty layer lets it through.
  bool HandleBackButton();

  // The chain found on this element (null when the layout gave none).
  IScreenChain* screenChain();

  void OnTemplateLoaded() override { screenChain(); }

 protected:
  void Awake() override { screenChain(); }

 private:
  WeakRef<Component> chain_;
};

}  // namespace kx
