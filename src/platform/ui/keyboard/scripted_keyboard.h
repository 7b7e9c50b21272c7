// ScriptedKeyboard: the touch keyboard of headless hosts. A test types into
// it and presses its keys (PlayableKeyboard); what the app asked of it
// (layout, secure entry, how often it was opened) stays readable.
//
//   ScriptedKeyboard keyboard;
//   TouchKeyboard::Install(&keyboard);
//   ... the app opens it ...
//   keyboard.Type("Dancer 42");
//   keyboard.PressDone();
#pragma once

#include "platform/ui/keyboard/playable_keyboard.h"

namespace kx::ui {

class ScriptedKeyboard final : public PlayableKeyboard {
 public:
  int openCount() const { return openCount_; }
  int closeCount() const { return closeCount_; }

 protected:
  void OnOpened() override { ++openCount_; }
  void OnClosed() override { ++closeCount_; }

 private:
  int openCount_ = 0;
  int closeCount_ = 0;
};

}  // namespace kx::ui
