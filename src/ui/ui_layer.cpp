/*
 * Passes display requests to the screen chain on the layer's own element and turns the back key
 * into an action on the chain's current screen. The chain is looked up on demand and remembered as
 * a Component, so callers go through screenChain(), which casts it back.
 */
#include "ui/ui_layer.h"

#include "platform/engine/element.h"
#include "platform/log/log.h"
#include "ui/ui_screen.h"

namespace kx {

IScreenChain* UiLayer::screenChain() {
  if (!chain_ && element()) {
    // Chains are added after the layer in some layouts: look again until one
    // is there.
    for (Component* c : element()->GetComponents<Component>()) {
      if (dynamic_cast<IScreenChain*>(c)) {
        chain_ = c;
        break;
      }
    }
  }
  return dynamic_cast<IScreenChain*>(chain_.Get());
}

void UiLayer::DisplayScreen(UiScreen* screen, float timeout, bool skipTransition, bool showBackground) {
  IScreenChain* chain = screenChain();
  if (!chain) {
    log::Error("UiLayer: no screen chain on " + element()->Path());
    // A screen that cannot be shown is destroyed here, because no chain will take it over.
    if (screen) screen->OnDestroyScreen();
    return;
  }
  chain->DisplayScreen(screen, timeout, skipTransition, showBackground);
}

bool UiLayer::HandleBackButton() {
  IScreenChain* chain = screenChain();
  if (!chain) return false;
  if (chain->HasPendingTransition()) return true;
  UiScreen* screen = chain->CurrentScreen();
  if (!screen) return false;
  if (screen->IsStackablePopup) {
    chain->BackStackablePopup();
  } else {
    screen->HandleBackButton();
  }
  return true;
}

}  // namespace kx
