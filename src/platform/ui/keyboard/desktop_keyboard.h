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
// through the same actions as those keys (PlayableKeyboard).
#pragma once

#include <string>

#include "platform/ui/keyboard/playable_keyboard.h"

union SDL_Event;

namespace kx::ui {

class DesktopKeyboard final : public PlayableKeyboard {
 public:
  ~DesktopKeyboard() override;

  // Text the input method is composing (not yet part of text()).
  const std::string& composition() const { return composition_; }

  // True when the event was for the open keyboard (the host then drops it).
  bool HandleEvent(const SDL_Event& event);

 protected:
  void OnOpened() override;
  void OnClosed() override;
  std::string FilterTyped(std::string_view text) const override;

 private:
  std::string composition_;
};

}  // namespace kx::ui
