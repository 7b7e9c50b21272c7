// The on-screen keyboard through the app's helper and the framework's
// stand-ins: the input type each layout asks for, the player's typing, done
// and back key arriving from the keyboard's thread at the next frame, what
// an earlier session still sends, and a keyboard that cannot be shown.
#include "platform/android/android_touch_keyboard.h"

#include <gtest/gtest.h>

#include <string>

#include "jvm_fixture.h"
#include "notifications/main_thread_dispatcher.h"
#include "platform/android/android_activity.h"
#include "platform/android/java_calls.h"
#include "platform/engine/engine.h"
#include "platform/engine/headless_driver.h"
#include "platform/log/log.h"

namespace kx::testing {
namespace {

using namespace platform::android;
using ui::KeyboardLayout;

class KeyboardTest : public JvmTest {
 protected:
  // The player at the keyboard: Ime.<method>(text) on the keyboard's thread.
  static void Ime(const char* method, const std::string* text = nullptr) {
    ScopedJniEnv env;
    LocalFrame frame(env.get(), 2);
    GlobalRef ime = FindAppClass(env.get(), "kx.testing.Ime");
    jvalue args[1];
    if (text) args[0].l = NewJavaString(env.get(), *text);
    ASSERT_TRUE(CallStaticVoid(env.get(), static_cast<jclass>(ime.get()),
                               {method, text ? "(Ljava/lang/String;)V" : "()V"}, text ? args : nullptr));
  }
  static void Type(const std::string& text) { Ime("type", &text); }
  static void Replace(const std::string& text) { Ime("replace", &text); }

  Engine engine;
  HeadlessDriver driver{engine};
  MainThreadDispatcher* dispatcher = MainThreadDispatcher::EnsureCreated(engine);
  log::LogCapture logs;
};

TEST(AndroidInputTypeTest, EachLayoutAsksForItsKeyboard) {
  struct Case {
    KeyboardLayout layout;
    bool secure;
    int expected;
  };
  const Case cases[] = {
      {KeyboardLayout::Default, false, 0x80001},             // text, no suggestions
      {KeyboardLayout::Default, true, 0x80081},              // text password
      {KeyboardLayout::ASCIICapable, false, 0x80001},
      {KeyboardLayout::URL, false, 0x80011},
      {KeyboardLayout::EmailAddress, false, 0x80021},
      {KeyboardLayout::EmailAddress, true, 0x80081},         // the password variation replaces the address one
      {KeyboardLayout::NumberPad, false, 0x2},
      {KeyboardLayout::NumberPad, true, 0x12},               // number password
      {KeyboardLayout::NumbersAndPunctuation, false, 0x3002},  // signed decimal numbers
      {KeyboardLayout::PhonePad, false, 0x3},
      {KeyboardLayout::PhonePad, true, 0x12},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AndroidInputType(c.layout, c.secure), c.expected)
        << static_cast<int>(c.layout) << (c.secure ? " secure" : "");
  }
}

TEST_F(KeyboardTest, TypingAndDoneFromTheKeyboardsThreadReachTheNextFrame) {
  AndroidTouchKeyboard keyboard;
  keyboard.Open("Dancer", KeyboardLayout::Default, false);
  ASSERT_TRUE(keyboard.active());
  EXPECT_EQ(Calls(),
            "addContentView:1x1\n"
            "setInputType:524289\n"
            "setImeOptions:10000006\n"
            "requestFocus\n"
            "getSystemService:input_method\n"
            "showSoftInput:ui");
  Type(" \xE5\xB1\x85\xE9\x96\x93 \xF0\x9F\x95\xBA");  // CJK and an emoji
  EXPECT_EQ(keyboard.text(), "Dancer") << "nothing changes before a frame runs";
  driver.Step();
  EXPECT_EQ(keyboard.text(), "Dancer \xE5\xB1\x85\xE9\x96\x93 \xF0\x9F\x95\xBA");
  Replace("two\nlines\t!");
  driver.Step();
  EXPECT_EQ(keyboard.text(), "twolines!") << "the field is single line";
  Ime("done");
  driver.Step();
  EXPECT_TRUE(keyboard.done());
  EXPECT_FALSE(keyboard.active());
  EXPECT_EQ(keyboard.text(), "twolines!");
  EXPECT_NE(Calls().find("hideSoftInputFromWindow:ui\nclearFocus"), std::string::npos);
}

TEST_F(KeyboardTest, BackGivesBackTheOpenedTextAndEarlierSessionsAreDropped) {
  AndroidTouchKeyboard keyboard;
  keyboard.Open("first", KeyboardLayout::Default, true);
  Type("-typed");
  driver.Step();
  Ime("back");
  driver.Step();
  EXPECT_TRUE(keyboard.canceled());
  EXPECT_FALSE(keyboard.done());
  EXPECT_FALSE(keyboard.active());
  EXPECT_EQ(keyboard.text(), "first");

  // A done still on its way from the first session when the field opens
  // the keyboard again must not end the second one.
  keyboard.Open("second", KeyboardLayout::Default, false);
  keyboard.OnDone(1, "stale");
  keyboard.OnTextChanged(1, "stale");
  EXPECT_TRUE(keyboard.active());
  EXPECT_FALSE(keyboard.done());
  EXPECT_EQ(keyboard.text(), "second");
  Type("!");
  driver.Step();
  EXPECT_EQ(keyboard.text(), "second!");
  keyboard.Close();
  Type("?");  // typed after the field let the keyboard go
  driver.Step();
  EXPECT_EQ(keyboard.text(), "second!");
}

TEST_F(KeyboardTest, CallbacksForAGoneKeyboardFindNothing) {
  {
    AndroidTouchKeyboard keyboard;
    keyboard.Open("", KeyboardLayout::Default, false);
    Type("late");
  }
  driver.Step();  // the queued change runs against no keyboard
  EXPECT_EQ(MainThreadDispatcher::PendingCount(), 0u);
}

TEST_F(KeyboardTest, AKeyboardThatCannotBeShownStaysClosed) {
  {
    AndroidTouchKeyboard missing("com.corvana.kinexa.phone.keyboard.Missing");
    missing.Open("x", KeyboardLayout::Default, false);
    EXPECT_FALSE(missing.active());
    EXPECT_FALSE(missing.done());
  }
  {
    FailIn("runOnUiThread");
    AndroidTouchKeyboard throwing;
    throwing.Open("x", KeyboardLayout::Default, false);
    EXPECT_FALSE(throwing.active());
    EXPECT_TRUE(logs.Contains("Java exception: java.lang.IllegalStateException: stand-in failure in runOnUiThread"));
    FailIn("");
    throwing.Open("y", KeyboardLayout::Default, false);
    EXPECT_TRUE(throwing.active()) << "the next field tries again";
  }
  SetPlayerClass("com.corvana.kinexa.phone.Missing");
  AndroidTouchKeyboard noActivity;
  noActivity.Open("x", KeyboardLayout::Default, false);
  EXPECT_FALSE(noActivity.active());
  EXPECT_TRUE(logs.Contains("The keyboard could not be shown"));
}

}  // namespace
}  // namespace kx::testing
