// TextFieldPopup: the keyboard popup the game asks for when it needs text.
// It opens the touch keyboard on an empty field (masked for a password),
// sends the field's text with the validate button and the cancel command
// with the cancel button (older games; newer ones cancel from the header's
// back button). Submitting leaves the popup up: the game closes it.
//
// A component of the popup template (tagged "SearchFieldPopup"). The touch
// keyboard it opened is closed when the popup goes. Frame thread only.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/routine.h"
#include "platform/engine/weak_ref.h"
#include "ui/console_screen_parts.h"

namespace kx::ui {
class Button;
class InputField;
class ITouchKeyboard;
}  // namespace kx::ui

namespace kx {

class TextFieldPopup : public Component, public IKeyboardPopup {
 public:
  WeakRef<ui::InputField> InputField;
  WeakRef<ui::Button> ValidateButton;
  WeakRef<ui::Button> CancelButton;
  WeakRef<Element> TopMenuContainer;
  WeakRef<Element> ChangePlayerNameContainer;

  // Opens the keyboard at the end of this frame.
  void ShowKeyboard(bool isPassword);
  void HideKeyboard() override;
  void SubmitText();
  void CancelKeyboard();

  ui::ITouchKeyboard* keyboard() const { return keyboard_; }

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  Routine OpenKeyboard(bool isPassword);

  ui::ITouchKeyboard* keyboard_ = nullptr;
};

}  // namespace kx
