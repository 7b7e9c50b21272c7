// SettingsController: the settings screen's behaviour. Its builder puts the
// switches into containerToggle and the action list into containerButtons;
// while shown, the scroll list's outline follows whether its scroll bar is
// active. The actions: manual pairing, licences, feedback (the survey with
// the profile id, or the Wi-Fi popup without a network) and the maker's web
// page.
//
// A component on the settings screen's root; frame thread only.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/weak_ref.h"

namespace kx::ui {
class Graphic;
class ScrollRect;
class Scrollbar;
}  // namespace kx::ui

namespace kx {

class SettingsController : public Component {
 public:
  WeakRef<Element> containerToggle;
  WeakRef<Element> containerButtons;
  // Set by the builder with the action list.
  WeakRef<ui::ScrollRect> scrollrect;
  WeakRef<ui::Scrollbar> scrollBarVertical;
  WeakRef<ui::Graphic> viewportImage;
  WeakRef<ui::Graphic> scrollViewOutline;

  void ShowPairingCodeScreen();
  void ShowLicenses();
  void GiveFeedback();
  void SendToCrvWebpage();

  // The scroll bar shows and hides in the list's own frames; the outline
  // needs one more only while it does not match.
  double IdleSeconds() const override;

 protected:
  void Update() override;

 private:
  bool OutlineFollowsBar() const;
};

}  // namespace kx
