/*
 * Connects a text field's keyboard to a Java helper. Calls go out through CallHelper, which builds
 * the helper on first use; the helper's answers arrive in three native functions, which convert
 * the text and queue an action for the frame thread. That action finds the keyboard again by its
 * handle, and the session number decides whether the answer still counts. The text, the session
 * and the flags are touched on the frame thread alone, which is why they have no lock.
 */
#include "platform/android/android_touch_keyboard.h"

#include <utility>

#include "notifications/main_thread_dispatcher.h"
#include "platform/android/android_activity.h"
#include "platform/android/java_calls.h"
#include "platform/android/java_objects.h"
#include "platform/android/native_handles.h"
#include "platform/log/log.h"

namespace kx::platform::android {
namespace {

// The framework's InputType bits.
constexpr int kClassText = 0x1;
constexpr int kClassNumber = 0x2;
constexpr int kClassPhone = 0x3;
constexpr int kNumberFlagSigned = 0x1000;
constexpr int kNumberFlagDecimal = 0x2000;
// The same bit means different things per class: 0x10 is a password with the number class but a
// URI with the text class, so a variation must be combined with its own class.
constexpr int kNumberVariationPassword = 0x10;
constexpr int kTextVariationUri = 0x10;
constexpr int kTextVariationEmailAddress = 0x20;
constexpr int kTextVariationPassword = 0x80;
constexpr int kTextFlagNoSuggestions = 0x80000;

NativeHandles<AndroidTouchKeyboard>& Keyboards() {
  static NativeHandles<AndroidTouchKeyboard> keyboards;
  return keyboards;
}

// Drops bytes below 0x20 and 0x7F, so "a\nb" becomes "ab". The cast to unsigned matters: where
// char is signed, the bytes of a multi-byte UTF-8 character are negative and would fail the
// comparison, losing every non-ASCII letter.
std::string SingleLine(std::string text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7F) out.push_back(c);
  }
  return out;
}

// The action carries the handle instead of a pointer, and the lookup happens when it runs, so a
// keyboard destroyed in the meantime is skipped.
template <class Action>
void QueueFor(jlong handle, Action action) {
  MainThreadDispatcher::RunOnMainThread([handle, action = std::move(action)]() {
    if (std::shared_ptr<AndroidTouchKeyboard> keyboard = Keyboards().Find(handle)) action(*keyboard);
  });
}

void JNICALL OnTextChangedNative(JNIEnv* env, jclass, jlong handle, jint session, jstring text) {
  // The text is converted here, on the Java thread, because the jstring is a local reference that
  // ends with this native call, before the queued action runs.
  QueueFor(handle, [session, text = ToUtf8(env, text)](AndroidTouchKeyboard& k) { k.OnTextChanged(session, text); });
}

void JNICALL OnDoneNative(JNIEnv* env, jclass, jlong handle, jint session, jstring text) {
  QueueFor(handle, [session, text = ToUtf8(env, text)](AndroidTouchKeyboard& k) { k.OnDone(session, text); });
}

void JNICALL OnCanceledNative(JNIEnv*, jclass, jlong handle, jint session) {
  QueueFor(handle, [session](AndroidTouchKeyboard& k) { k.OnCanceled(session); });
}

const JNINativeMethod kHelperMethods[] = {
    {const_cast<char*>("nativeTextChanged"), const_cast<char*>("(JILjava/lang/String;)V"),
     reinterpret_cast<void*>(&OnTextChangedNative)},
    {const_cast<char*>("nativeDone"), const_cast<char*>("(JILjava/lang/String;)V"),
     reinterpret_cast<void*>(&OnDoneNative)},
    {const_cast<char*>("nativeCanceled"), const_cast<char*>("(JI)V"), reinterpret_cast<void*>(&OnCanceledNative)},
};

}  // namespace

// Builds class, flags and variation into one value. A plain URL field gives 0x1 | 0x80000 | 0x10 =
// 0x80011; a secure NumbersAndPunctuation field gives 0x2 | 0x10 = 0x12, without the signed and
// decimal flags.
int AndroidInputType(ui::KeyboardLayout layout, bool secure) {
  using ui::KeyboardLayout;
  switch (layout) {
    case KeyboardLayout::NumberPad:
      return kClassNumber | (secure ? kNumberVariationPassword : 0);
    case KeyboardLayout::NumbersAndPunctuation:
      return secure ? kClassNumber | kNumberVariationPassword : kClassNumber | kNumberFlagSigned | kNumberFlagDecimal;
    case KeyboardLayout::PhonePad:
      // The phone class has no hidden variation; a secret digit string is a
      // number password.
      return secure ? kClassNumber | kNumberVariationPassword : kClassPhone;
    case KeyboardLayout::URL:
      return kClassText | kTextFlagNoSuggestions | (secure ? kTextVariationPassword : kTextVariationUri);
    case KeyboardLayout::EmailAddress:
      return kClassText | kTextFlagNoSuggestions | (secure ? kTextVariationPassword : kTextVariationEmailAddress);
    case KeyboardLayout::Default:
    case KeyboardLayout::ASCIICapable:
      break;
  }
  return kClassText | kTextFlagNoSuggestions | (secure ? kTextVariationPassword : 0);
}

// self_ has a deleter that does nothing, so copies of it neither delete the keyboard nor keep it
// alive. Lookups through the handle therefore belong on the thread that destroys the keyboard.
AndroidTouchKeyboard::AndroidTouchKeyboard(const std::string& helperClass)
    : helperClass_(helperClass), self_(this, [](AndroidTouchKeyboard*) {}) {
  handle_ = Keyboards().Add(self_);
}

AndroidTouchKeyboard::~AndroidTouchKeyboard() {
  // The handle goes first, so answers already queued, or caused by the hide below, find no
  // keyboard.
  Keyboards().Remove(handle_);
  if (active_) Close();
}

bool AndroidTouchKeyboard::CallHelper(const char* method, const char* signature, const jvalue* args) {
  ScopedJniEnv env;
  if (!env) return false;
  if (!helper_) {
    // Made on first use: the activity exists by then.
    GlobalRef cls = FindAppClass(env.get(), helperClass_);
    // The native methods are registered before the helper is constructed, so it can call them from
    // the start. A failure on the way leaves helper_ empty, and the next call tries all of it
    // again.
    if (!cls || !RegisterNativeMethods(env.get(), static_cast<jclass>(cls.get()), kHelperMethods,
                                       sizeof kHelperMethods / sizeof kHelperMethods[0], "TouchKeyboardHelper")) {
      return false;
    }
    GlobalRef activity = CurrentActivity(env.get());
    if (!activity) return false;
    jvalue made[2];
    made[0].j = handle_;
    made[1].l = static_cast<jobject>(activity.get());
    helper_ = NewJavaObject(env.get(), static_cast<jclass>(cls.get()), "(JLandroid/app/Activity;)V", made,
                            "TouchKeyboardHelper");
    if (!helper_) return false;
  }
  return CallVoid(env.get(), static_cast<jobject>(helper_.get()), {method, signature}, args);
}

void AndroidTouchKeyboard::Open(const std::string& text, ui::KeyboardLayout layout, bool secure) {
  text_ = SingleLine(text);
  opened_ = text_;
  done_ = false;
  canceled_ = false;
  // A new number makes Current reject whatever was queued for the previous session, even when the
  // keyboard was not closed in between.
  ++session_;
  ScopedJniEnv env;
  LocalFrame frame(env.get(), 2);
  jvalue args[3];
  args[0].l = frame.ok() ? NewJavaString(env.get(), text_) : nullptr;
  args[1].i = AndroidInputType(layout, secure);
  args[2].i = session_;
  active_ = args[0].l && CallHelper("show", "(Ljava/lang/String;II)V", args);
  if (!active_) log::Error("[Android] AndroidTouchKeyboard - The keyboard could not be shown");
}

void AndroidTouchKeyboard::Close() {
  if (!active_) return;
  // Cleared before the call, so the keyboard counts as closed even if the hide fails, and later
  // answers of this session are ignored.
  active_ = false;
  CallHelper("hide", "()V", nullptr);
}

void AndroidTouchKeyboard::OnTextChanged(int session, const std::string& text) {
  if (Current(session)) text_ = SingleLine(text);
}

void AndroidTouchKeyboard::OnDone(int session, const std::string& text) {
  if (!Current(session)) return;
  // The final text comes with the done message itself. It must be stored before Close, after which
  // Current turns away further changes.
  text_ = SingleLine(text);
  done_ = true;
  Close();
}

void AndroidTouchKeyboard::OnCanceled(int session) {
  if (!Current(session)) return;
  text_ = opened_;
  canceled_ = true;
  Close();
}

}  // namespace kx::platform::android
