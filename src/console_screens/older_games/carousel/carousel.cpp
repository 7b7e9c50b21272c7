/*
 * Keeps the focused row, item and action of a carousel in step between the model, the scrollers
 * and the listeners. Link() must come first, as it stores the model, fills the row scroller and
 * subscribes to both scrollers. Focus changes, whether from code or from a scroll, then go through
 * SetupFocus(), which updates the model, raises the events and moves the scrollers, in that order.
 */
#include "console_screens/older_games/carousel/carousel.h"

#include "console_screens/older_games/carousel/carousel_row.h"
#include "platform/engine/element.h"
#include "ui/scroller/scroller.h"

namespace kx {
namespace {

// Five rows still stop at the ends; six or more loop.
constexpr int kLoopAbove = 5;

template <class T>
bool InRange(int index, const std::vector<T>& list) {
  return index >= 0 && static_cast<size_t>(index) < list.size();
}

}  // namespace

void Carousel::Link(std::shared_ptr<CarouselModel> model, ui::Scroller* rows, ui::Scroller* actions) {
  // Dropping the old subscriptions first keeps an earlier link's scrollers from changing the new
  // model.
  links_.Clear();
  Model = std::move(model);
  FocusedRowModel = nullptr;
  FocusedItemModel = nullptr;
  FocusedActionModel = nullptr;
  rootScroller = rows;
  actionScroller = actions;
  if (!Model || !rows) return;
  // No row has index -1, so the first valid SetupFocus counts as a change and raises all three
  // focus events, even for row 0.
  Model->FocusedRow = -1;

  if (actions) {
    actions->OnItemFocused.Subscribe(&links_, [this](const ui::ScrollModel&, int a) {
      // SetupFocus moves this scroller itself. Ignoring the action that is already focused keeps
      // that move from starting another round.
      if (!Model || a == Model->FocusedAction || !FocusedRowModel) return;
      SetupFocus(Model->FocusedRow, FocusedRowModel->FocusedItem, a);
    });
  }
  rows->ClearItems();
  for (const auto& row : Model->Rows) rows->AddItem(row);
  rows->Loop = Model->Rows.size() > kLoopAbove;
  rows->AllowDrag = Model->Rows.size() > 1;
  // Subscribing after the rows are added keeps focus events raised during the fill from reaching
  // SetupFocus.
  rows->OnItemFocused.Subscribe(&links_, [this](const ui::ScrollModel& m, int r) {
    if (!Model || r == Model->FocusedRow) return;
    // Each row comes back to the item it had last.
    if (auto row = m.As<RowModel>()) SetupFocus(r, row->FocusedItem, 0);
  });
}

void Carousel::SetEnabled(bool enabled) {
  if (rootScroller) rootScroller->element()->SetActive(enabled);
  if (actionScroller) actionScroller->element()->SetActive(enabled);
}

bool Carousel::IsFocused(int row, int item) const {
  if (!Model || Model->FocusedRow != row || !InRange(row, Model->Rows)) return false;
  return Model->Rows[static_cast<size_t>(row)]->FocusedItem == item;
}

// An invalid row or item leaves everything unchanged, but an invalid action is accepted:
// FocusedActionModel becomes null and listeners receive that null with the index.
void Carousel::SetupFocus(int row, int item, int action) {
  if (!Model || !InRange(row, Model->Rows)) return;
  const std::shared_ptr<RowModel> target = Model->Rows[static_cast<size_t>(row)];
  if (!InRange(item, target->Items)) return;

  const int previousRow = Model->FocusedRow;
  const int previousItem = target->FocusedItem;
  const int previousAction = Model->FocusedAction;

  // The new focus is stored before any event or scroller call, so handlers that call back in
  // compare against the new values.
  Model->FocusedRow = row;
  target->FocusedItem = item;
  Model->FocusedAction = action;
  FocusedRowModel = target;
  FocusedItemModel = target->Items[static_cast<size_t>(item)];
  FocusedActionModel =
      InRange(action, FocusedItemModel->Actions) ? FocusedItemModel->Actions[static_cast<size_t>(action)] : nullptr;

  // The item index alone is not enough, since each row keeps its own: going from row 0, item 2 to
  // row 1, item 2 is a new item. Going from action 0 to 1 on the same item raises only
  // OnActionFocused.
  const bool sameItem = row == previousRow && item == previousItem;
  // Copies: a handler may re-link the carousel.
  const auto rowModel = FocusedRowModel;
  const auto itemModel = FocusedItemModel;
  const auto actionModel = FocusedActionModel;
  if (row != previousRow) OnRowFocused.Raise(rowModel, row);
  if (!sameItem) OnItemFocused.Raise(itemModel, item);
  if (!(sameItem && action == previousAction)) OnActionFocused.Raise(actionModel, action);

  if (rootScroller) {
    rootScroller->SetFocusedItem(row);
    for (Element* view : rootScroller->itemViews()) {
      auto* rowView = view->GetComponent<CarouselRow>();
      if (rowView && rowView->RowIndex == row && rowView->ItemScroller) rowView->ItemScroller->SetFocusedItem(item);
    }
  }
  if (actionScroller) {
    // The actions belong to the item, so the list is rebuilt only when the item changes; otherwise
    // just its focus moves.
    if (!sameItem) {
      actionScroller->ClearItems();
      for (const auto& a : itemModel->Actions) actionScroller->AddItem(a);
    }
    actionScroller->SetFocusedItem(action);
  }
}

// The action is null when the focused item has none at that index, and the event is raised all the
// same, so handlers have to check it.
void Carousel::TriggerSelectedAction() {
  const auto action = FocusedActionModel;
  OnActionTriggered.Raise(action, Model ? Model->FocusedAction : 0);
}

}  // namespace kx
