/*
 * Turns SDL events into the Type, Backspace, PressDone and Cancel actions of PlayableKeyboard
 * while the keyboard is open. The open and close hooks start and stop SDL's text input, and both
 * drop any half-composed text so none carries over into the next opening.
 */
#include "platform/ui/keyboard/desktop_keyboard.h"

#include <SDL2/SDL.h>

namespace kx::ui {

DesktopKeyboard::~DesktopKeyboard() {
  // A keyboard destroyed while open has not been through OnClosed, so text input is stopped here.
  if (active()) SDL_StopTextInput();
}

void DesktopKeyboard::OnOpened() {
  composition_.clear();
  SDL_StartTextInput();
}

void DesktopKeyboard::OnClosed() {
  composition_.clear();
  SDL_StopTextInput();
}

std::string DesktopKeyboard::FilterTyped(std::string_view text) const {
  std::string kept;
  for (const char ch : text) {
    // Compared as unsigned, since UTF-8 bytes from 0x80 up could be negative as plain char and be
    // dropped as control characters. "a\n\tb" becomes "ab".
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F) continue;
    kept.push_back(ch);
  }
  return kept;
}

bool DesktopKeyboard::HandleEvent(const SDL_Event& event) {
  if (!active()) return false;
  switch (event.type) {
    case SDL_TEXTINPUT:
      Type(event.text.text);
      // The committed text replaces what was being composed.
      composition_.clear();
      return true;
    case SDL_TEXTEDITING:
      composition_ = event.edit.text;
      return true;
    case SDL_KEYDOWN:
      switch (event.key.keysym.sym) {
        case SDLK_BACKSPACE:
          // While composing, the input method takes it.
          if (composition_.empty()) Backspace();
          return true;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
          PressDone();
          return true;
        case SDLK_ESCAPE:
        case SDLK_AC_BACK:
          Cancel();
          return true;
        case SDLK_v:
          if (event.key.keysym.mod & KMOD_CTRL) {
            if (char* clip = SDL_GetClipboardText()) {
              Type(clip);
              SDL_free(clip);
            }
          }
          return true;
        default:
          // Letters arrive as SDL_TEXTINPUT; their key presses are the
          // keyboard's too.
          return true;
      }
    case SDL_KEYUP:
      return true;
    default:
      return false;
  }
}

}  // namespace kx::ui
