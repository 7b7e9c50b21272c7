// AndroidTouchKeyboard: the phone's on-screen keyboard, through the app's
// Java helper (TouchKeyboardHelper), which edits an invisible one-line field
// of the activity. Open shows it with the framework's input type for the
// layout (a password variation when secure); the text as the player changes
// it, the done key and the back key come back from the UI thread and are
// queued to the frame thread through MainThreadDispatcher. Done and back
// close the keyboard; back gives back the text it was opened with, as every
// host's keyboard does. Line breaks and control characters are dropped: the
// field is single line.
//
// Each Open is a new editing session with its own number; what the Java
// side still sends for an earlier session is dropped. A missing helper or
// activity, or a Java exception while showing, leaves the keyboard closed
// (active() false, done() false), which a field reads as the editing having
// ended.
//
// Threading: frame thread only; the helper's callbacks run on Java threads
// and only queue. Owns the helper's global reference. A callback that
// arrives after the keyboard is gone finds nothing.
#pragma once

#include <memory>
#include <string>

#include "platform/android/jni_support.h"
#include "platform/ui/widgets/touch_keyboard.h"

namespace kx::platform::android {

inline constexpr char kTouchKeyboardHelperClass[] = "com.corvana.kinexa.phone.keyboard.TouchKeyboardHelper";

// The framework's InputType bits for a layout (single line, no suggestions).
int AndroidInputType(ui::KeyboardLayout layout, bool secure);

class AndroidTouchKeyboard final : public ui::ITouchKeyboard {
 public:
  // `helperClass`, dotted: the app's helper (another only for tests).
  explicit AndroidTouchKeyboard(const std::string& helperClass = kTouchKeyboardHelperClass);
  ~AndroidTouchKeyboard() override;
  AndroidTouchKeyboard(const AndroidTouchKeyboard&) = delete;
  AndroidTouchKeyboard& operator=(const AndroidTouchKeyboard&) = delete;

  void Open(const std::string& text, ui::KeyboardLayout layout, bool secure) override;
  void Close() override;
  std::string text() const override { return text_; }
  bool active() const override { return active_; }
  bool done() const override { return done_; }

  bool canceled() const { return canceled_; }

  // From the helper, on the frame thread.
  void OnTextChanged(int session, const std::string& text);
  void OnDone(int session, const std::string& text);
  void OnCanceled(int session);

 private:
  bool Current(int session) const { return active_ && session == session_; }
  bool CallHelper(const char* method, const char* signature, const jvalue* args);

  std::string helperClass_;
  std::shared_ptr<AndroidTouchKeyboard> self_;  // not owning: the handle's target
  jlong handle_ = 0;
  GlobalRef helper_;
  std::string text_;
  std::string opened_;
  int session_ = 0;
  bool active_ = false;
  bool done_ = false;
  bool canceled_ = false;
};

}  // namespace kx::platform::android
