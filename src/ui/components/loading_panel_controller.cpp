/*
 * Connects the optional cancel button to the console session. The session is looked up at the
 * moment of the tap and not at Start, so one created in between is still found.
 */
#include "ui/components/loading_panel_controller.h"

#include "network/session/console_network_manager.h"
#include "platform/log/log.h"

namespace kx {

void LoadingPanelController::Start() {
  if (ui::Button* button = cancelButton.Get()) {
    button->OnClick.Subscribe(this, [this] { CancelButtonTapped(); });
  }
}

void LoadingPanelController::CancelButtonTapped() {
  if (ConsoleNetworkManager* session = ConsoleNetworkManager::Instance) {
    session->Disconnect();
  } else {
    log::Warning("[LoadingPanelController] CancelButtonTapped - no console session");
  }
}

}  // namespace kx
