// The row of the focused item's actions: ActionCarousel on the action
// scroller (arrow buttons that step the focus, faded while the player drags
// the row) and ActionItem, the recycled view of one action (a tap on the
// focused action triggers it, a tap on another focuses it).
//
// Components of the action scroller's template and of its item template.
// Frame thread only.
#pragma once

#include <memory>

#include "console_screens/older_games/carousel/carousel_model.h"
#include "platform/engine/component.h"
#include "platform/engine/weak_ref.h"
#include "platform/ui/input/pointer_events.h"
#include "ui/scroller/scroll_item_view.h"

namespace kx {

namespace ui {
class Button;
class CanvasGroup;
class Scroller;
}  // namespace ui

class ActionCarousel : public Component,
                       public ui::IBeginDragHandler,
                       public ui::IDragHandler,
                       public ui::IEndDragHandler {
 public:
  static constexpr float kDraggedArrowsAlpha = 0.4f;

  WeakRef<ui::Button> LeftButton;
  WeakRef<ui::Button> RightButton;
  WeakRef<ui::CanvasGroup> Arrows;
  WeakRef<ui::Scroller> scroller;

  // The drags reach the scroller through here, so the arrows know of them.
  void OnBeginDrag(ui::PointerEventData& eventData) override;
  void OnDrag(ui::PointerEventData& eventData) override;
  void OnEndDrag(ui::PointerEventData& eventData) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnActionScrolled(int index);
  int ActionCount() const;

  SubscriptionBag listening_;
};

class ActionItem : public Component, public ui::IScrollItemView {
 public:
  WeakRef<ui::Button> button;
  int actionIndex = -1;
  std::shared_ptr<ActionModel> actionModel;

  void SetModel(const ui::ScrollModel& model, int index) override;
  void OnClick();

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  Subscription click_;
};

}  // namespace kx
