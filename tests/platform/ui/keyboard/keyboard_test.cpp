/*
 * Runs keyboard sessions from opening through typing to done or cancel, and checks the text and
 * state flags along the way. The first test goes through the scene: a tap on a field opens the
 * scripted keyboard, and stepped frames carry its text and its closing to the field. The others
 * call a keyboard object directly, with no engine or frames; the desktop one is fed hand-built SDL
 * events, then the same actions through its PlayableKeyboard interface.
 */
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstring>

#include "platform/ui/input/ui_input_fixture.h"
#include "platform/ui/widgets/input_field.h"
#include "platform/ui/keyboard/desktop_keyboard.h"
#include "platform/ui/keyboard/scripted_keyboard.h"
#include "platform/ui/widgets/touch_keyboard.h"

namespace kx::ui::test {
namespace {

class KeyboardTest : public UiInputFixture {};

TEST_F(KeyboardTest, TappedFieldOpensTheScriptedKeyboardAndFollowsIt) {
  // The fixture's input must already have made its scripted keyboard the current one, or the tap
  // below would not open the object this test inspects.
  ASSERT_EQ(TouchKeyboard::Current(), &input.keyboard);
  Element* e = Box(nullptr, "Field", 100, 1000, 880, 160);
  auto* field = e->AddComponent<InputField>();
  field->SetContentType(ContentType::Password);
  std::vector<std::string> ended;
  field->OnEndEdit.Subscribe(field, [&](const std::string& text) { ended.push_back(text); });

  input.finger.Tap(540, 1080);
  ASSERT_TRUE(input.keyboard.active());
  EXPECT_TRUE(input.keyboard.secure());
  EXPECT_EQ(input.keyboard.openCount(), 1);

  EXPECT_TRUE(input.keyboard.Type("dancé"));
  EXPECT_TRUE(input.keyboard.Backspace());  // the whole "é"
  // Typing changes only the keyboard's text; the field takes it over during a frame, so it is read
  // after a step. The same goes for Done and OnEndEdit below.
  driver.Step();
  EXPECT_EQ(field->text(), "danc");

  EXPECT_TRUE(input.keyboard.PressDone());
  driver.Step();
  EXPECT_FALSE(input.keyboard.active());
  EXPECT_TRUE(input.keyboard.done());
  EXPECT_EQ(ended, (std::vector<std::string>{"danc"}));
  // Closed: typing goes nowhere.
  EXPECT_FALSE(input.keyboard.Type("x"));
}

TEST(ScriptedKeyboard, CancelGivesBackTheOpeningText) {
  ScriptedKeyboard keyboard;
  keyboard.Open("start", KeyboardLayout::URL, false);
  keyboard.Type(" more");
  EXPECT_EQ(keyboard.text(), "start more");
  EXPECT_TRUE(keyboard.Cancel());
  EXPECT_TRUE(keyboard.canceled());
  EXPECT_FALSE(keyboard.done());
  EXPECT_FALSE(keyboard.active());
  EXPECT_EQ(keyboard.text(), "start");
  EXPECT_EQ(keyboard.layout(), KeyboardLayout::URL);
  // A new session starts clean.
  keyboard.Open("", KeyboardLayout::Default, true);
  EXPECT_FALSE(keyboard.canceled());
  EXPECT_EQ(keyboard.text(), "");
}

SDL_Event TextInput(const char* text) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  // The event starts zeroed and the last byte is left alone, so the text stays terminated. Longer
  // input is cut to fit, possibly in the middle of a UTF-8 character.
  std::strncpy(e.text.text, text, sizeof(e.text.text) - 1);
  return e;
}
SDL_Event Key(SDL_Keycode key, Uint16 mod = KMOD_NONE) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = key;
  e.key.keysym.mod = mod;
  return e;
}

TEST(DesktopKeyboard, TypesFromSdlTextEventsReturnIsDoneEscapeCancels) {
  DesktopKeyboard keyboard;
  EXPECT_FALSE(keyboard.HandleEvent(TextInput("ignored while closed")));

  keyboard.Open("ab", KeyboardLayout::Default, false);
  // Text still being composed is kept apart from the typed text: "n" shows up only in
  // composition(), and the text event that follows clears it.
  SDL_Event editing{};
  editing.type = SDL_TEXTEDITING;
  std::strncpy(editing.edit.text, "n", sizeof(editing.edit.text) - 1);
  EXPECT_TRUE(keyboard.HandleEvent(editing));
  EXPECT_EQ(keyboard.composition(), "n");
  EXPECT_TRUE(keyboard.HandleEvent(TextInput("ñ\tc")));  // control characters are dropped
  EXPECT_EQ(keyboard.text(), "abñc");
  EXPECT_EQ(keyboard.composition(), "");
  EXPECT_TRUE(keyboard.HandleEvent(Key(SDLK_BACKSPACE)));
  EXPECT_EQ(keyboard.text(), "abñ");
  EXPECT_TRUE(keyboard.HandleEvent(Key(SDLK_RETURN)));
  EXPECT_TRUE(keyboard.done());
  EXPECT_FALSE(keyboard.active());
  EXPECT_EQ(keyboard.text(), "abñ");

  keyboard.Open("keep", KeyboardLayout::Default, true);
  keyboard.HandleEvent(TextInput("lost"));
  EXPECT_TRUE(keyboard.HandleEvent(Key(SDLK_ESCAPE)));
  EXPECT_TRUE(keyboard.canceled());
  EXPECT_FALSE(keyboard.done());
  EXPECT_EQ(keyboard.text(), "keep");
  // Closed again: Escape is the back key's, not the keyboard's.
  EXPECT_FALSE(keyboard.HandleEvent(Key(SDLK_ESCAPE)));
}

// A script types into the window's keyboard as the person at it would: the
// same filtering, the same closing keys, and nothing while it is closed.
TEST(DesktopKeyboard, PlayerActionsActLikeTheKeysTheyStandFor) {
  DesktopKeyboard keyboard;
  // Both names refer to one object: actions go in through the interface, and results are mostly
  // read from the keyboard itself.
  PlayableKeyboard& played = keyboard;
  EXPECT_FALSE(played.Type("x"));
  EXPECT_FALSE(played.PressDone());

  keyboard.Open("pass", KeyboardLayout::URL, true);
  EXPECT_TRUE(played.secure());
  EXPECT_EQ(played.layout(), KeyboardLayout::URL);
  // The newline is filtered out and does not act as Return, so the session stays open with
  // "passé1". Two Backspaces then remove "1" and the two-byte "é".
  EXPECT_TRUE(played.Type("é\n1"));
  EXPECT_EQ(keyboard.text(), "passé1");
  EXPECT_TRUE(played.Backspace());
  EXPECT_TRUE(played.Backspace());
  EXPECT_EQ(keyboard.text(), "pass");
  EXPECT_TRUE(played.Cancel());
  EXPECT_TRUE(keyboard.canceled());
  EXPECT_FALSE(keyboard.active());

  // Opening again after a cancel starts a new session, with its own secure setting.
  keyboard.Open("", KeyboardLayout::Default, false);
  EXPECT_FALSE(played.secure());
  played.Type("Neon Skyline");
  EXPECT_TRUE(played.PressDone());
  EXPECT_TRUE(keyboard.done());
  EXPECT_EQ(keyboard.text(), "Neon Skyline");
  EXPECT_FALSE(played.Type("late"));
}

}  // namespace
}  // namespace kx::ui::test
