// ScriptedKeyboard: the touch keyboard of headless hosts. A test types into
// it and presses its keys; what the app asked of it (layout, secure entry,
// how often it was opened) stays readable.
//
//   ScriptedKeyboard keyboard;
//   TouchKeyboard::Install(&keyboard);
//   ... the app opens it ...
//   keyboard.Type("Dancer 42");
//   keyboard.PressDone();
//
// Done and Cancel close it, as a phone's keyboard does; Cancel gives back
// the text it was opened with.
#pragma once

#include <string>
#include <string_view>

#include "platform/ui/keyboard/playable_keyboard.h"

namespace kx::ui {

class ScriptedKeyboard final : public IPlayableKeyboard {
 public:
  void Open(const std::string& text, KeyboardLayout layout, bool secure) override;
  void Close() override;
  std::string text() const override { return text_; }
  bool active() const override { return active_; }
  bool done() const override { return done_; }

  // Player actions; ignored (false) while the keyboard is closed.
  bool Type(std::string_view text) override;
  // Removes the last character (a whole UTF-8 sequence).
  bool Backspace() override;
  bool PressDone() override;
  bool Cancel() override;

  bool canceled() const { return canceled_; }
  KeyboardLayout layout() const override { return layout_; }
  bool secure() const override { return secure_; }
  int openCount() const { return openCount_; }
  int closeCount() const { return closeCount_; }

 private:
  std::string text_;
  std::string opened_;
  KeyboardLayout layout_ = KeyboardLayout::Default;
  bool secure_ = false;
  bool active_ = false;
  bool done_ = false;
  bool canceled_ = false;
  int openCount_ = 0;
  int closeCount_ = 0;
};

// Drops the last UTF-8 character of `text` (nothing when empty).
void EraseLastCharacter(std::string& text);

}  // namespace kx::ui
