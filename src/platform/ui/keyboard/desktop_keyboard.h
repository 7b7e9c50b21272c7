// DesktopKeyboard: the touch keyboard of the desktop window, typed on the
// computer's keyboard through SDL's text input (so input methods and
// dead keys work): SDL_TEXTINPUT appends, SDL_TEXTEDITING shows the text
// being composed, Backspace deletes, Ctrl+V pastes, Return is done and
// Escape cancels (giving back the text it was opened with). Done and cancel
// close it. Line breaks and control characters are never taken: the field
// is single line.
//
// The host passes every SDL event to HandleEvent first; the keyboard eats
// the ones it used while open. A scripted player types and presses keys
// through the same actions as those keys (IPlayableKeyboard).
#pragma once

#include <string>

#include "platform/ui/keyboard/playable_keyboard.h"

union SDL_Event;

namespace kx::ui {

class DesktopKeyboard final : public IPlayableKeyboard {
 public:
  ~DesktopKeyboard() override;

  void Open(const std::string& text, KeyboardLayout layout, bool secure) override;
  void Close() override;
  std::string text() const override { return text_; }
  bool active() const override { return active_; }
  bool done() const override { return done_; }

  bool canceled() const { return canceled_; }
  bool secure() const override { return secure_; }
  KeyboardLayout layout() const override { return layout_; }
  // What Backspace, Return and Escape do; Type takes what SDL_TEXTINPUT
  // would (control characters dropped).
  bool Type(std::string_view text) override;
  bool Backspace() override;
  bool PressDone() override;
  bool Cancel() override;
  // Text the input method is composing (not yet part of text()).
  const std::string& composition() const { return composition_; }

  // True when the event was for the open keyboard (the host then drops it).
  bool HandleEvent(const SDL_Event& event);

 private:
  void Append(std::string_view utf8);

  std::string text_;
  std::string opened_;
  std::string composition_;
  KeyboardLayout layout_ = KeyboardLayout::Default;
  bool secure_ = false;
  bool active_ = false;
  bool done_ = false;
  bool canceled_ = false;
};

}  // namespace kx::ui
