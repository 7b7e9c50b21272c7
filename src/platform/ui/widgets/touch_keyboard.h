// The platform's touch keyboard: the phone's on-screen keyboard, the desktop
// host's typing window, a test's scripted one. There is one keyboard; Open
// starts a new editing session (replacing the previous one). The host
// installs its keyboard with TouchKeyboard::Install; without one, fields
// still take text through InputField::SetText.
//
// Threading: frame thread only.
#pragma once

#include <cstdint>
#include <string>

namespace kx::ui {

enum class KeyboardLayout : int32_t {
  Default = 0,
  ASCIICapable = 1,
  NumbersAndPunctuation = 2,
  URL = 3,
  NumberPad = 4,
  PhonePad = 5,
  EmailAddress = 7,
};

class ITouchKeyboard {
 public:
  virtual ~ITouchKeyboard() = default;
  // Shows the keyboard editing `text`; `secure` hides the typed characters
  // (passwords). Single line, no autocorrection.
  virtual void Open(const std::string& text, KeyboardLayout layout, bool secure) = 0;
  // Hides it; active() turns false, the text stays readable.
  virtual void Close() = 0;
  // The text being edited.
  virtual std::string text() const = 0;
  // Shown and editing.
  virtual bool active() const = 0;
  // The player confirmed (the done / enter key) since the last Open.
  virtual bool done() const = 0;
};

class TouchKeyboard {
 public:
  // `keyboard` stays owned by the caller and must outlive its installation
  // (Install(nullptr) removes it).
  static void Install(ITouchKeyboard* keyboard);
  // The installed keyboard, or null.
  static ITouchKeyboard* Current();
};

}  // namespace kx::ui
