/*
 * Drives the in-game header: callers set the pairing code and the back button's action, while the
 * link light follows the session, which IdleSeconds() and Update() both read through
 * SessionLink().
 */
#include "console_screens/header/header_in_game.h"

#include <limits>

#include "network/protocol/json_parse_helper.h"
#include "network/session/console_network_manager.h"
#include "platform/engine/element.h"
#include "platform/ui/widgets/selectable.h"
#include "platform/ui/widgets/text.h"
#include "ui/ui_manager.h"

namespace kx {

void HeaderInGame::DisplayPairingCode(const std::string& pairingCode) {
  if (roomNumberCont) roomNumberCont->SetActive(!pairingCode.empty());
  if (roomNumberTxt) roomNumberTxt->SetText(pairingCode);
}

void HeaderInGame::CancelSearchBackButton() {
  ui::Button* back = backButton.Get();
  if (!back) return;
  // Without this, a tap would also run whatever action the button had been given before.
  back->OnClick.Clear();
  back->OnClick.Subscribe(this, [] {
    if (UiManager::Instance) UiManager::Instance->SendCommand(JSONParseHelper::GetCancelKeyboardCommand());
  });
}

namespace {

std::optional<LinkQuality> SessionLink() {
  ConsoleNetworkManager* session = ConsoleNetworkManager::Instance;
  // Only Disconnected counts as having no link, so a connection still being made already lights a
  // picture.
  if (!session || session->connectionState() == ConnectionState::Disconnected) return std::nullopt;
  return session->linkQuality();
}

}  // namespace

double HeaderInGame::IdleSeconds() const {
  return SessionLink() == shownLink_ ? std::numeric_limits<double>::infinity() : 0.0;
}

void HeaderInGame::Update() { ShowLink(SessionLink()); }

// The template starts with every picture hidden, as none is shown.
void HeaderInGame::ShowLink(std::optional<LinkQuality> quality) {
  if (quality == shownLink_) return;
  shownLink_ = quality;
  // An empty quality equals none of the three values, so losing the session hides all the
  // pictures.
  if (linkGood) linkGood->SetActive(quality == LinkQuality::Good);
  if (linkWeak) linkWeak->SetActive(quality == LinkQuality::Weak);
  if (linkLost) linkLost->SetActive(quality == LinkQuality::Lost);
}

}  // namespace kx
