/*
 * Runs the keyboard popup: it opens the touch keyboard on the popup's field and sends the submit
 * or cancel command through UiManager. Neither command closes the keyboard here; HideKeyboard()
 * does that, at the latest from OnDestroy().
 */
#include "console_screens/keyboard/text_field_popup.h"

#include "network/protocol/json_parse_helper.h"
#include "platform/ui/widgets/input_field.h"
#include "platform/ui/widgets/selectable.h"
#include "platform/ui/widgets/touch_keyboard.h"
#include "ui/ui_manager.h"
#include "ui/ui_sounds.h"

namespace kx {

namespace {

void Send(const LightJSON::JSONPtr& command) {
  if (UiManager::Instance) UiManager::Instance->SendCommand(command);
}

}  // namespace

void TextFieldPopup::Start() {
  if (CancelButton) {
    CancelButton->OnClick.Subscribe(this, [this] {
      CancelKeyboard();
      UiSounds::Play(UiSounds::SoundIds::Back);
    });
  }
  if (ValidateButton) ValidateButton->OnClick.Subscribe(this, [this] { SubmitText(); });
}

void TextFieldPopup::OnDestroy() { HideKeyboard(); }

void TextFieldPopup::ShowKeyboard(bool isPassword) { StartRoutine(OpenKeyboard(isPassword)); }

Routine TextFieldPopup::OpenKeyboard(bool isPassword) {
  co_await WaitEndOfFrame();
  ui::InputField* field = InputField.Get();
  if (!field) co_return;
  field->SetContentType(isPassword ? ui::ContentType::Password : ui::ContentType::Standard);
  field->keyboardLayout = ui::KeyboardLayout::Default;
  // The text is emptied without notifying, so listeners don't take the reset for typing.
  field->SetTextWithoutNotify("");
  // Focusing the field opens the touch keyboard on its (empty) text, secure
  // for a password field.
  field->ActivateInputField();
  // Current() is read only after the field is activated, because that is what opens the keyboard.
  keyboard_ = ui::TouchKeyboard::Current();
}

void TextFieldPopup::HideKeyboard() {
  if (ui::InputField* field = InputField.Get(); field && field->isFocused()) field->DeactivateInputField();
  // keyboard_ is a plain pointer, so it is compared with the current keyboard before it is used. A
  // keyboard that has since taken its place is left open.
  if (keyboard_ && keyboard_ == ui::TouchKeyboard::Current() && keyboard_->active()) keyboard_->Close();
  keyboard_ = nullptr;
}

void TextFieldPopup::SubmitText() {
  Send(JSONParseHelper::GetSubmitKeyboardCommand(InputField ? InputField->text() : std::string()));
}

void TextFieldPopup::CancelKeyboard() { Send(JSONParseHelper::GetCancelKeyboardCommand()); }

}  // namespace kx
