// HeaderInGame: the top bar of the newer games' pads, waiting screens and
// keyboard popup: the room's pairing code, a settings button, a back button
// whose action the screen decides, and the link quality light.
//
// A component of the header template. Frame thread only.
#pragma once

#include <string>

#include "platform/engine/component.h"
#include "platform/engine/weak_ref.h"

namespace kx::ui {
class Button;
class Text;
}  // namespace kx::ui

namespace kx {

class HeaderInGame : public Component {
 public:
  WeakRef<ui::Button> openSettings;
  WeakRef<ui::Button> backButton;
  WeakRef<Element> roomNumberCont;
  WeakRef<ui::Text> roomNumberTxt;

  // The code's frame shows only for a code.
  void DisplayPairingCode(const std::string& pairingCode);
  // The back button sends the keyboard-cancel command and nothing else.
  void CancelSearchBackButton();
};

}  // namespace kx
