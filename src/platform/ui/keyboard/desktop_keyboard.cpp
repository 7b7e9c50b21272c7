#include "platform/ui/keyboard/desktop_keyboard.h"

#include <SDL2/SDL.h>

#include "platform/ui/keyboard/scripted_keyboard.h"

namespace kx::ui {

DesktopKeyboard::~DesktopKeyboard() {
  if (active_) SDL_StopTextInput();
}

void DesktopKeyboard::Open(const std::string& text, KeyboardLayout layout, bool secure) {
  text_ = text;
  layout_ = layout;
  opened_ = text;
  composition_.clear();
  secure_ = secure;
  done_ = false;
  canceled_ = false;
  active_ = true;
  SDL_StartTextInput();
}

void DesktopKeyboard::Close() {
  if (!active_) return;
  active_ = false;
  composition_.clear();
  SDL_StopTextInput();
}

void DesktopKeyboard::Append(std::string_view utf8) {
  for (const char ch : utf8) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F) continue;
    text_.push_back(ch);
  }
}

bool DesktopKeyboard::Type(std::string_view text) {
  if (!active_) return false;
  Append(text);
  return true;
}

bool DesktopKeyboard::Backspace() {
  if (!active_) return false;
  if (composition_.empty()) EraseLastCharacter(text_);
  return true;
}

bool DesktopKeyboard::PressDone() {
  if (!active_) return false;
  done_ = true;
  Close();
  return true;
}

bool DesktopKeyboard::Cancel() {
  if (!active_) return false;
  canceled_ = true;
  text_ = opened_;
  Close();
  return true;
}

bool DesktopKeyboard::HandleEvent(const SDL_Event& event) {
  if (!active_) return false;
  switch (event.type) {
    case SDL_TEXTINPUT:
      Append(event.text.text);
      composition_.clear();
      return true;
    case SDL_TEXTEDITING:
      composition_ = event.edit.text;
      return true;
    case SDL_KEYDOWN:
      switch (event.key.keysym.sym) {
        case SDLK_BACKSPACE:
          Backspace();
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
              Append(clip);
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
