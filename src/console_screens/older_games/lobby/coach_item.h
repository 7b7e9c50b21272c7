// CoachItem: one coach of the lobby's lane. A tap sends the coach's first
// action to the game and tells the lobby, which highlights this coach: the
// lobby's shared portrait overlay then sits on it, enlarged.
//
// A component on the coach template's root; the overlay belongs to the
// lobby. Frame thread only.
#pragma once

#include <vector>

#include "json/json.h"
#include "network/protocol/item_action.h"
#include "platform/engine/component.h"
#include "platform/engine/event.h"
#include "platform/engine/weak_ref.h"
#include "platform/ui/layout/geometry.h"

namespace kx {

namespace ui {
class Animator;
class Button;
class Image;
class RectTransform;
}  // namespace ui
namespace ResourceLoading {
class ImageLoader;
}

class CoachItem : public Component {
 public:
  // Every coach tap, whichever lobby it belongs to.
  static Event<CoachItem*>& CoachItemTappedEvent();

  WeakRef<ui::Image> HighlightImage;
  // The portrait's loader, whose parent is the portrait's frame.
  WeakRef<ResourceLoading::ImageLoader> imageLoader;
  WeakRef<ui::Button> button;
  // The lobby's enlarged copy; its loader's parent is the frame placed over
  // the portrait.
  WeakRef<ResourceLoading::ImageLoader> selectedCoach;
  float SelectedScaleFactor = 1.214f;
  std::vector<ItemAction> actions;
  LightJSON::JSONPtr defaultAction;

  void SetModel(const LightJSON::JSONPtr& coachJson, ResourceLoading::ImageLoader* overlay, bool soloCoach);
  bool IsHighlighted() const { return isHighlighted_; }
  void SetIsHighlighted(bool value);
  void OnClick();
  // Puts the overlay on this coach's portrait.
  void UpdateSelectedCoach();

  // Frames while the overlay is due to follow a moved portrait; the layout
  // that moves it runs in frames of its own.
  double IdleSeconds() const override;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  ui::RectTransform* PortraitRect() const;

  bool isHighlighted_ = false;
  Subscription click_;
  ui::Rect lastPlace_{0, 0, -1, -1};
  int moveOverlayIn_ = -1;  // frames until the overlay follows the portrait
};

}  // namespace kx
