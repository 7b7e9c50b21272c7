// HeaderInGame: the top bar of the newer games' pads, waiting screens and
// keyboard popup: the room's pairing code, a settings button, a back button
// whose action the screen decides, and the link quality light.
//
// The light follows the session's link quality within a frame (one of its
// three pictures shows); while no connection is open or being made none
// shows.
//
// A component of the header template. Frame thread only.
#pragma once

#include <optional>
#include <string>

#include "platform/engine/component.h"
#include "network/session/link_quality.h"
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
  WeakRef<Element> linkGood;
  WeakRef<Element> linkWeak;
  WeakRef<Element> linkLost;

  // The code's frame shows only for a code.
  void DisplayPairingCode(const std::string& pairingCode);
  // The back button sends the keyboard-cancel command and nothing else.
  void CancelSearchBackButton();

  // The quality the light shows; none while it is hidden.
  std::optional<LinkQuality> shownLinkQuality() const { return shownLink_; }

  // The session changes its link quality in its own frames; the light needs
  // one more only while it shows another one.
  double IdleSeconds() const override;

 protected:
  void Update() override;

 private:
  void ShowLink(std::optional<LinkQuality> quality);

  std::optional<LinkQuality> shownLink_;
};

}  // namespace kx
