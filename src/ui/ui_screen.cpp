/*
 * Gives a screen one back button to press, and a popup three stored actions that the free Run
 * functions reach from a plain UiScreen pointer. An action has to be set before its event comes;
 * one that was never set is simply skipped.
 */
#include "ui/ui_screen.h"

#include <utility>

#include "platform/engine/element.h"
#include "platform/log/log.h"
#include "platform/ui/widgets/selectable.h"

namespace kx {

void UiScreen::RegisterBackButton(ui::Button* button) {
  if (backButton) log::Info("A back button has already been assigned to this screen (" + Name + ")");
  backButton = button;
}

void UiScreen::HandleBackButton() {
  // A button destroyed since it was registered reads as null here, so the back key then does
  // nothing.
  if (ui::Button* button = backButton.Get()) button->OnClick.Raise();
}

void UiScreen::OnDestroyScreen() { Element::Destroy(element()); }

void UiPopup::SetCallbackDisplayStackablePopup(Action action) {
  // The flag is read now, not when the action runs: set IsStackablePopup first, or the action is
  // dropped silently.
  if (IsStackablePopup) callbackDisplayPP = std::move(action);
}
void UiPopup::SetCallbackUndisplayStackablePopup(Action action) {
  if (IsStackablePopup) callbackUndisplayPP = std::move(action);
}
void UiPopup::SetCallbackClosePopup(Action action) {
  if (IsStackablePopup) callbackClosePP = std::move(action);
}

// A copy runs, so an action that replaces itself does not pull the rug.
void UiPopup::CallbackDisplayStackablePopup() {
  if (Action a = callbackDisplayPP) a();
}
void UiPopup::CallbackUndisplayStackablePopup() {
  if (Action a = callbackUndisplayPP) a();
}
void UiPopup::CallbackClosePopup() {
  if (Action a = callbackClosePP) a();
}

void RunDisplayAction(UiScreen* screen) {
  if (auto* popup = dynamic_cast<UiPopup*>(screen)) popup->CallbackDisplayStackablePopup();
}
void RunUndisplayAction(UiScreen* screen) {
  if (auto* popup = dynamic_cast<UiPopup*>(screen)) popup->CallbackUndisplayStackablePopup();
}
void RunCloseAction(UiScreen* screen) {
  if (auto* popup = dynamic_cast<UiPopup*>(screen)) popup->CallbackClosePopup();
}

}  // namespace kx
