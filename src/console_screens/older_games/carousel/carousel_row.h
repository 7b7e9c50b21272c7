// CarouselRow: the recycled view of one row of a carousel: its title over a
// horizontal scroller of the row's items. While enabled it follows its item
// scroller: in the focused row a scroll moves the carousel's focus, in the
// others it only remembers where the player left the row.
//
// A component on the row template's root, given rows by the carousel's row
// scroller. Frame thread only.
#pragma once

#include <memory>

#include "console_screens/older_games/carousel/carousel_model.h"
#include "platform/engine/component.h"
#include "platform/engine/weak_ref.h"
#include "ui/scroller/scroll_item_view.h"

namespace kx {

namespace ui {
class CanvasGroup;
class Scroller;
class Text;
}  // namespace ui

class Carousel;

class CarouselRow : public Component, public ui::IScrollItemView {
 public:
  WeakRef<ui::Scroller> ItemScroller;
  WeakRef<ui::Text> CategoryNameLabel;
  WeakRef<ui::CanvasGroup> Header;
  int RowIndex = -1;
  std::shared_ptr<RowModel> rowModel;

  void SetModel(const ui::ScrollModel& model, int index) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnItemScrolled(int index);

  Subscription itemFocus_;
};

}  // namespace kx
