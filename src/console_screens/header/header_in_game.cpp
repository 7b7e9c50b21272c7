#include "console_screens/header/header_in_game.h"

#include <algorithm>
#include <cctype>

#include "network/protocol/json_parse_helper.h"
#include "platform/engine/element.h"
#include "platform/ui/widgets/selectable.h"
#include "platform/ui/widgets/text.h"
#include "ui/ui_manager.h"

namespace kx {

std::string PairingCodeWithHyphen(const std::string& pairingCode) {
  const bool digits = pairingCode.size() == 6 &&
                      std::all_of(pairingCode.begin(), pairingCode.end(), [](unsigned char c) { return std::isdigit(c); });
  return digits ? pairingCode.substr(0, 3) + "-" + pairingCode.substr(3) : pairingCode;
}

void HeaderInGame::DisplayPairingCode(const std::string& pairingCode) {
  if (roomNumberCont) roomNumberCont->SetActive(!pairingCode.empty());
  if (roomNumberTxt) roomNumberTxt->SetText(pairingCode);
}

void HeaderInGame::CancelSearchBackButton() {
  ui::Button* back = backButton.Get();
  if (!back) return;
  back->OnClick.Clear();
  back->OnClick.Subscribe(this, [] {
    if (UiManager::Instance) UiManager::Instance->SendCommand(JSONParseHelper::GetCancelKeyboardCommand());
  });
}

}  // namespace kx
