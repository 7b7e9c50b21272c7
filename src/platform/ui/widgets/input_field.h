// InputField: a one-line text field. A tap focuses it, which opens the touch
// keyboard (touch_keyboard.h) on its text; while focused it follows the
// keyboard's text (OnValueChanged on each change) and ends editing
// (OnEndEdit) when the keyboard is confirmed or closes, or when focus is
// taken away. textComponent shows the text (masked with '*' for Password),
// placeholder shows while the text is empty, and a caret blinks at the end
// of the text while focused.
#pragma once

#include <cstdint>
#include <string>

#include "platform/engine/event.h"
#include "platform/engine/weak_ref.h"
#include "platform/ui/widgets/selectable.h"
#include "platform/ui/widgets/touch_keyboard.h"

namespace kx::ui {

class Graphic;
class Text;
class Image;

enum class ContentType : int32_t { Standard = 0, IntegerNumber = 2, Pin = 6, Password = 7 };

class InputField : public Selectable, public IPointerClickHandler {
 public:
  WeakRef<Text> textComponent;
  WeakRef<Graphic> placeholder;
  Event<const std::string&> OnValueChanged;
  Event<const std::string&> OnEndEdit;

  const std::string& text() const { return text_; }
  // Cut to characterLimit and filtered by the content type; raises
  // OnValueChanged when it changes.
  void SetText(std::string text);
  void SetTextWithoutNotify(std::string text);

  ContentType contentType() const { return contentType_; }
  void SetContentType(ContentType type);
  bool isPassword() const { return contentType_ == ContentType::Password || contentType_ == ContentType::Pin; }
  // Characters (not bytes); 0 = no limit.
  int characterLimit = 0;
  KeyboardLayout keyboardLayout = KeyboardLayout::Default;
  // Blinks per second; 0 keeps the caret steady.
  float caretBlinkRate = 0.85f;
  float caretWidth = 4;
  Color caretColor = Color::white();
  // Keep the field focused after the keyboard was confirmed.
  bool keepFocusOnDone = false;

  bool isFocused() const { return focused_; }
  // Focus and open the keyboard.
  void ActivateInputField();
  // End editing (OnEndEdit) and close the keyboard if this field opened it.
  void DeactivateInputField();

  // What textComponent shows (masked when a password).
  std::string displayText() const;
  bool caretVisible() const;

  void OnPointerClick(PointerEventData& eventData) override;

  // A focused field follows the keyboard and blinks its caret every frame;
  // an unfocused one is a plain control.
  double IdleSeconds() const override;

 protected:
  void Start() override;
  void Update() override;
  void OnDisable() override;
  void OnDeselect() override;

 private:
  void Show();
  void UpdateCaret();
  std::string Filter(std::string text) const;

  std::string text_;
  ContentType contentType_ = ContentType::Standard;
  bool focused_ = false;
  bool ownsKeyboard_ = false;
  double focusTime_ = 0;
  WeakRef<Image> caret_;
};

}  // namespace kx::ui
