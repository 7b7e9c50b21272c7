// Carousel: the hub of a mirrored carousel screen. It shows a CarouselModel
// through a vertical scroller of rows (CarouselRow views, each a horizontal
// scroller of CarouselItem views) and an optional horizontal scroller of the
// focused item's actions (ActionItem views), keeps the focus in the model,
// and raises the four focus and trigger events that the console carousel
// controller turns into commands.
//
// A component on the carousel screen's root, linked once by the screen
// builder. The model is shared with the scrollers (they hold its rows,
// items and actions); the scrollers are elements below this one. Frame
// thread only.
#pragma once

#include <memory>

#include "console_screens/older_games/carousel/carousel_model.h"
#include "platform/engine/component.h"
#include "platform/engine/event.h"
#include "platform/engine/weak_ref.h"
#include "ui/console_screen_parts.h"

namespace kx {

namespace ui {
class Scroller;
}

class Carousel : public Component, public ICarouselView {
 public:
  std::shared_ptr<CarouselModel> Model;
  std::shared_ptr<RowModel> FocusedRowModel;
  std::shared_ptr<ItemModel> FocusedItemModel;
  std::shared_ptr<ActionModel> FocusedActionModel;
  WeakRef<ui::Scroller> rootScroller;
  WeakRef<ui::Scroller> actionScroller;

  Event<const std::shared_ptr<RowModel>&, int> OnRowFocused;
  Event<const std::shared_ptr<ItemModel>&, int> OnItemFocused;
  Event<const std::shared_ptr<ActionModel>&, int> OnActionFocused;
  Event<const std::shared_ptr<ActionModel>&, int> OnActionTriggered;

  // Nothing is focused until SetupFocus or a scroll: FocusedRow becomes -1.
  void Link(std::shared_ptr<CarouselModel> model, ui::Scroller* rows, ui::Scroller* actions);
  void SetEnabled(bool enabled);
  void SetCarouselEnabled(bool enabled) override { SetEnabled(enabled); }
  // A focus outside the model is ignored.
  void SetupFocus(int row, int item, int action);
  void TriggerSelectedAction();

  // The focused item is (row, item).
  bool IsFocused(int row, int item) const;

 private:
  SubscriptionBag links_;
};

}  // namespace kx
