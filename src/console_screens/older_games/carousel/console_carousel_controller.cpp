/*
 * Compares the focus events of the carousel with the row, item and action the game is known to
 * have, and turns the differences into commands. A focus message from the game writes the three
 * known values before it moves the view, while the player's moves update them as their commands go
 * out. Triggered actions skip the comparison.
 */
#include "console_screens/older_games/carousel/console_carousel_controller.h"

#include "console_screens/older_games/carousel/carousel.h"
#include "console_screens/older_games/console_commands.h"
#include "network/protocol/json_parse_helper.h"
#include "platform/engine/element.h"

namespace kx {

void ConsoleCarouselController::Awake() {
  carousel = GetComponent<Carousel>();
  Carousel* view = carousel.Get();
  if (!view) return;
  view->OnRowFocused.Subscribe(this, [this](const std::shared_ptr<RowModel>& m, int i) { OnRowFocused(m, i); });
  view->OnItemFocused.Subscribe(this, [this](const std::shared_ptr<ItemModel>& m, int i) { OnItemFocused(m, i); });
  view->OnActionFocused.Subscribe(this,
                                  [this](const std::shared_ptr<ActionModel>& m, int i) { OnActionFocused(m, i); });
  view->OnActionTriggered.Subscribe(this,
                                    [this](const std::shared_ptr<ActionModel>& m, int i) { OnActionTriggered(m, i); });
}

void ConsoleCarouselController::OnConsoleFocusMessage(int32_t rowIndex, int32_t itemIndex, int32_t actionIndex) {
  // Known first: the events the view raises for this change then match it
  // and send nothing back.
  consoleFocusedRow = rowIndex;
  consoleFocusedItem = itemIndex;
  consoleFocusedAction = actionIndex;
  if (carousel) carousel->SetupFocus(rowIndex, itemIndex, actionIndex);
}

// Storing the row here would lose an item command: with row 0, item 2 known, a move to row 1, item
// 2 would then look unchanged to OnItemFocused.
void ConsoleCarouselController::OnRowFocused(const std::shared_ptr<RowModel>&, int index) {
  // The known row is updated by OnItemFocused, which the view raises next.
  if (index != consoleFocusedRow) OlderGameCommands::Send(JSONParseHelper::GetChangeRowCommand(index));
}

void ConsoleCarouselController::OnItemFocused(const std::shared_ptr<ItemModel>&, int index) {
  // The event carries only the item's index, so the row comes from the model.
  const int32_t row = carousel && carousel->Model ? carousel->Model->FocusedRow : 0;
  if (row == consoleFocusedRow && index == consoleFocusedItem) return;
  consoleFocusedRow = row;
  consoleFocusedItem = index;
  // Another item starts at action 0, so a following focus event for action 0 sends nothing.
  consoleFocusedAction = 0;
  OlderGameCommands::Send(JSONParseHelper::GetChangeItemCommand(row, index));
}

void ConsoleCarouselController::OnActionFocused(const std::shared_ptr<ActionModel>& actionModel, int index) {
  if (index == consoleFocusedAction) return;
  // Stored even when the action has no command, so that going back to the former action counts as
  // a change.
  consoleFocusedAction = index;
  if (actionModel && actionModel->UserData()) {
    OlderGameCommands::Send(JSONParseHelper::GetChangeActionCommand(actionModel->UserData()));
  }
}

void ConsoleCarouselController::OnActionTriggered(const std::shared_ptr<ActionModel>& actionModel, int) {
  // A missing action becomes a null command, which Send logs and drops.
  OlderGameCommands::Send(actionModel ? actionModel->UserData() : nullptr);
}

}  // namespace kx
