#include "console_screens/header/header_in_game.h"


#include "network/protocol/json_parse_helper.h"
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
  back->OnClick.Clear();
  back->OnClick.Subscribe(this, [] {
    if (UiManager::Instance) UiManager::Instance->SendCommand(JSONParseHelper::GetCancelKeyboardCommand());
  });
}

}  // namespace kx
