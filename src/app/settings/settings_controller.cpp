/*
 * Keeps the scroll list's outline in step with its scroll bar and carries out the actions of the
 * settings list. Update and IdleSeconds both rest on OutlineFollowsBar, so frames are asked for
 * just while the two differ. The actions go out through the hooks, the UI manager, the online
 * session or the platform's address opener.
 */
#include "app/settings/settings_controller.h"

#include <any>
#include <limits>
#include <memory>
#include <string>

#include "app/settings/settings_hooks.h"
#include "app/settings/settings_links.h"
#include "online/engine/online_engine.h"
#include "online/mobile_toolkit/crvmobile_toolkit.h"
#include "online/services/session_service.h"
#include "platform/device/network_reachability.h"
#include "platform/device/system_actions.h"
#include "platform/engine/element.h"
#include "platform/log/log.h"
#include "platform/ui/widgets/graphic.h"
#include "platform/ui/widgets/slider.h"
#include "ui/screen_builders.h"
#include "ui/ui_manager.h"
#include "ui/ui_screen.h"

namespace kx {

bool SettingsController::OutlineFollowsBar() const {
  const ui::Graphic* outline = scrollViewOutline.Get();
  const ui::Scrollbar* bar = scrollBarVertical.Get();
  // A missing outline or bar counts as a match. Update relies on this: once it gets past the
  // check, both references are set and can be used directly.
  return !outline || !bar || outline->enabled() == bar->element()->ActiveInHierarchy();
}

double SettingsController::IdleSeconds() const {
  // Zero asks for another frame; Update then corrects the outline and the answer goes back to
  // infinity.
  return OutlineFollowsBar() ? std::numeric_limits<double>::infinity() : 0.0;
}

void SettingsController::Update() {
  if (OutlineFollowsBar()) return;
  scrollViewOutline->SetEnabled(scrollBarVertical->element()->ActiveInHierarchy());
}

void SettingsController::ShowPairingCodeScreen() {
  // The statistics hook is optional and skipped without a word, while a missing pairing-code entry
  // is logged because the user's tap then has no effect.
  if (SettingsHooks::LaunchWizardSession) SettingsHooks::LaunchWizardSession("HelpManualPairingCode");
  if (SettingsHooks::ShowPairingCodeScreen) {
    SettingsHooks::ShowPairingCodeScreen();
  } else {
    log::Error("[SettingsController] ShowPairingCodeScreen - no pairing-code entry in this build");
  }
}

void SettingsController::ShowLicenses() {
  UiManager* ui = UiManager::Instance;
  // Checked before the screen is built, so none is made that nothing could display.
  if (!ui) return;
  if (UiScreen* screen = TemplateScreenBuilder::Instantiate("settings_licenses")) {
    ui->DisplayAppPopupScreen(screen, 0, true);
  }
}

void SettingsController::GiveFeedback() {
  UiManager* ui = UiManager::Instance;
  if (platform::CurrentNetworkReachability() != platform::NetworkReachability::NotReachable) {
    if (ui) {
      ui->PrepareScreenTransition();
      ui->UndisplayTransition();
    }
    std::shared_ptr<SessionService> session = OnlineEngine::Session;
    if (!session) {
      log::Error("[SettingsController] GiveFeedback - no online session service");
      return;
    }
    // The survey needs the profile id, so it opens only after the refresh succeeds. The callbacks
    // capture nothing and can therefore run after this controller has gone.
    session->Refresh()
        .Then([](const GameSession& game) {
          const std::string address = SettingsLinks::FeedbackSurvey(game.ProfileId);
          // The address is left out of the log line, as it contains the profile id.
          log::Info("[SettingsController] GiveFeedback - Opening the survey");
          platform::OpenExternalAddress(address);
        })
        .Fail([](const std::any&) { log::Error("[SettingsController] GiveFeedback - The online session could not be refreshed"); });
    // The access token is kept on this path; the deletion at the end is reached only without a
    // network.
    return;
  }
  UiScreen* popup = SettingsHooks::BuildWifiPopup ? SettingsHooks::BuildWifiPopup() : nullptr;
  if (popup) {
    // Reported only when a popup was really built.
    if (SettingsHooks::NewWizardScreen) SettingsHooks::NewWizardScreen("WifiPopup");
    if (ui) ui->DisplayAppPopupScreen(popup, 0, false);
  } else {
    log::Error("[SettingsController] GiveFeedback - No network, and no Wi-Fi popup in this build");
  }
  CrvmobileToolkit::instance().DeleteAccessToken();
}

void SettingsController::SendToCrvWebpage() { platform::OpenExternalAddress(SettingsLinks::CrvWebpageUrl()); }

}  // namespace kx
