/*
 * Loads a row model into its title and item scroller, and handles the scroller's focus events
 * against that model. The index and model are stored before the scroller is filled, because those
 * events are judged by them.
 */
#include "console_screens/older_games/carousel/carousel_row.h"

#include "console_screens/older_games/carousel/carousel.h"
#include "platform/engine/element.h"
#include "platform/ui/widgets/graphic.h"
#include "platform/ui/widgets/text.h"
#include "ui/scroller/scroller.h"

namespace kx {
namespace {

constexpr size_t kLoopAbove = 5;

}  // namespace

void CarouselRow::OnEnable() {
  if (!ItemScroller) return;
  itemFocus_ = ItemScroller->OnItemFocused.Subscribe([this](const ui::ScrollModel&, int i) { OnItemScrolled(i); });
}

void CarouselRow::OnDisable() { itemFocus_.Reset(); }

void CarouselRow::SetModel(const ui::ScrollModel& model, int index) {
  RowIndex = index;
  rowModel = model.As<RowModel>();
  const std::string title = rowModel ? rowModel->Title : std::string();
  if (Header) Header->alpha = title.empty() ? 0.0f : 1.0f;
  if (CategoryNameLabel) {
    CategoryNameLabel->SetUpperCase(true);
    CategoryNameLabel->SetText(title);
  }
  if (!ItemScroller) return;
  ItemScroller->ClearItems();
  if (!rowModel) return;
  for (const auto& item : rowModel->Items) ItemScroller->AddItem(item);
  // Five items do not loop, six do.
  ItemScroller->Loop = rowModel->Items.size() > kLoopAbove;
  ItemScroller->FocusItem(rowModel->FocusedItem, 0);
}

void CarouselRow::OnItemScrolled(int index) {
  if (!rowModel) return;
  Carousel* carousel = element()->GetComponentInParent<Carousel>();
  const bool focusedRow = carousel && carousel->Model && carousel->Model->FocusedRow == RowIndex;
  // Only a real change goes to the carousel: with item 2 remembered, an event for 3 calls
  // SetupFocus and one for 2 does not. This keeps a scroll to the remembered item from asking for
  // the focus again.
  if (focusedRow && index != rowModel->FocusedItem) {
    carousel->SetupFocus(RowIndex, index, 0);
  }
  rowModel->FocusedItem = index;
}

}  // namespace kx
