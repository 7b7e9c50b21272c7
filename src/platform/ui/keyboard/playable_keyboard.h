// IPlayableKeyboard: a touch keyboard that a scripted player can type into
// and whose keys it can press, beside the person at the keyboard. The
// headless ScriptedKeyboard and the desktop window's DesktopKeyboard are
// both, so one script plays in either host.
//
// The player actions are ignored (false) while the keyboard is closed; Done
// and Cancel close it, Cancel giving back the text it was opened with.
//
// Threading: the frame thread, as every touch keyboard.
#pragma once

#include <string_view>

#include "platform/ui/widgets/touch_keyboard.h"

namespace kx::ui {

class IPlayableKeyboard : public ITouchKeyboard {
 public:
  virtual bool Type(std::string_view text) = 0;
  // Removes the last character (a whole UTF-8 sequence).
  virtual bool Backspace() = 0;
  virtual bool PressDone() = 0;
  virtual bool Cancel() = 0;
  // What the app asked for when it opened the keyboard.
  virtual bool secure() const = 0;
  virtual KeyboardLayout layout() const = 0;
};

}  // namespace kx::ui
