// PlayableKeyboard: a touch keyboard that a player's actions drive, the
// state and keys shared by the headless ScriptedKeyboard and the desktop
// window's DesktopKeyboard, so that one script plays in either host.
//
// Type appends, Backspace removes the last character (a whole UTF-8
// sequence), Done and Cancel close it as a phone's keyboard does, Cancel
// giving back the text it was opened with. All of them are ignored (false)
// while the keyboard is closed. A host hears of opening and closing through
// OnOpened / OnClosed, and may filter what is typed (FilterTyped).
//
// Threading: the frame thread, as every touch keyboard.
#pragma once

#include <string>
#include <string_view>

#include "platform/ui/widgets/touch_keyboard.h"

namespace kx::ui {

class PlayableKeyboard : public ITouchKeyboard {
 public:
  void Open(const std::string& text, KeyboardLayout layout, bool secure) final;
  void Close() final;
  std::string text() const final { return text_; }
  bool active() const final { return active_; }
  bool done() const final { return done_; }

  bool Type(std::string_view text);
  bool Backspace();
  bool PressDone();
  bool Cancel();

  // What the app asked for when it opened the keyboard, and how it closed.
  bool canceled() const { return canceled_; }
  bool secure() const { return secure_; }
  KeyboardLayout layout() const { return layout_; }

 protected:
  virtual void OnOpened() {}
  virtual void OnClosed() {}
  // The text as it goes into the field (all of it by default).
  virtual std::string FilterTyped(std::string_view text) const { return std::string(text); }

 private:
  std::string text_;
  std::string opened_;
  KeyboardLayout layout_ = KeyboardLayout::Default;
  bool secure_ = false;
  bool active_ = false;
  bool done_ = false;
  bool canceled_ = false;
};

// Drops the last UTF-8 character of `text` (nothing when empty).
void EraseLastCharacter(std::string& text);

}  // namespace kx::ui
