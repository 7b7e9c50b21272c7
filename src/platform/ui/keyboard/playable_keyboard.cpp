/*
 * Keeps the edited text and the open, done and canceled flags. Each action first checks active_,
 * and both Done and Cancel end in Close(), so OnClosed runs once per closing.
 */
#include "platform/ui/keyboard/playable_keyboard.h"

namespace kx::ui {

void EraseLastCharacter(std::string& text) {
  if (text.empty()) return;
  // Steps back to the character's lead byte: for "a" followed by C3 A9, i goes from 2 to 1 and "a"
  // remains.
  size_t i = text.size() - 1;
  // Continuation bytes are 10xxxxxx.
  while (i > 0 && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) --i;
  text.erase(i);
}

void PlayableKeyboard::Open(const std::string& text, KeyboardLayout layout, bool secure) {
  text_ = text;
  opened_ = text;
  layout_ = layout;
  secure_ = secure;
  active_ = true;
  done_ = false;
  canceled_ = false;
  OnOpened();
}

void PlayableKeyboard::Close() {
  if (!active_) return;
  active_ = false;
  OnClosed();
}

bool PlayableKeyboard::Type(std::string_view text) {
  if (!active_) return false;
  text_ += FilterTyped(text);
  return true;
}

bool PlayableKeyboard::Backspace() {
  if (!active_) return false;
  EraseLastCharacter(text_);
  return true;
}

bool PlayableKeyboard::PressDone() {
  if (!active_) return false;
  done_ = true;
  Close();
  return true;
}

bool PlayableKeyboard::Cancel() {
  if (!active_) return false;
  canceled_ = true;
  // Restored before Close(), so OnClosed already sees the original text.
  text_ = opened_;
  Close();
  return true;
}

}  // namespace kx::ui
