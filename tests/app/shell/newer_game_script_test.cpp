// A newer game's menus played by the scripted player through the real
// binary, against the console emulator's bundled scenario: the swipe pad's
// directions, tap, a shortcut, the take-master long press and the keyboard
// popup, each command seen by the emulator in the player's order.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <fstream>
#include <string>
#include <vector>

#include "app/shell/app_process_fixture.h"

namespace kx::shell_testing {
namespace {

// Plays two scripted journeys that share one shape: start a console emulator with a scenario,
// write a script into the test's folder, run the app on it, then compare the emulator's summary
// with what was played. Lines built by Until hold the script back until a gesture's command has
// been seen as an event, which keeps the commands in a known order. The exit status of the app
// answers for the script, and the summary answers for what reached the console.
class NewerGameScriptTest : public AppProcessTest {};

// Waits at most 30 s for an OnCommandSent event whose command names cls as its class. The newline
// belongs to the result, so the next verb can be joined on directly.
std::string Until(const std::string& cls) { return "until OnCommandSent command.root.__class=" + cls + " 30\n"; }

TEST_F(NewerGameScriptTest, SwipesTapsShortcutsLongPressAndKeyboardSendTheDeclaredCommands) {
  Console console = StartConsole({"--no-discovery", "--scenario", kScenarios + "newer_game_menus.json"});
  auto args = ConnectArgs(console);
  const fs::path script = dir_.path() / "pad.txt";
  // The game's profile message shows the player's profile over the pad for
  // 4 s first; a player waits for it to go before swiping.
  std::ofstream(script) << "until OnConsoleConnected 30\n"
                           "expect-screen SwipePanel 30\n"
                           "until OnPopupPopped Name=ProfileScreen 30\n"
                           "wait 0.5\n"
                           "swipe right\n" +
                               Until("KX_NavRight_PhoneCommandData") + "swipe left\n" +
                               Until("KX_NavLeft_PhoneCommandData") + "swipe up\n" + Until("KX_NavUp_PhoneCommandData") +
                               "swipe down\n" + Until("KX_NavDown_PhoneCommandData") + "tap SwipeContainer\n" +
                               Until("KX_NavValid_PhoneCommandData") +
                               "wait 2\n"
                               "tap text:\"Playlists\"\n" +
                               Until("KX_Shortcut_PhoneCommandData_2") +
                               "wait 1\n"
                               "longpress SwipeContainer 2.5\n" +
                               Until("KX_NavValid_PhoneCommandData") +
                               "until OnScreenShown layer=GamePopupLayer 30\n"
                               "wait 1.5\n"
                               "type \"Neon Skyline\"\n"
                               "tap Send\n" +
                               Until("KX_SubmitKeyboard_PhoneCommandData") + "tap GamePopupLayer/.../HeaderInGame/BackBtn\n" +
                               Until("KX_CancelKeyboard_PhoneCommandData");
  // The unnamed ofstream above is destroyed at the end of its statement, which flushes and closes
  // the file, so the app finds the whole script.
  args.insert(args.end(), {"--script", script.string()});
  EXPECT_EQ(RunApp(args), 0) << Diagnostics();
  const std::string summary = console.Summary();
  size_t at = 0;
  // KX_NavValid_PhoneCommandData stands here twice, once for the tap and once for the long press.
  // The keyboard entry is matched by its payload instead of its class, which shows that the typed
  // text travelled with the command.
  for (const char* cls : {"KX_NavRight_PhoneCommandData", "KX_NavLeft_PhoneCommandData", "KX_NavUp_PhoneCommandData",
                          "KX_NavDown_PhoneCommandData", "KX_NavValid_PhoneCommandData", "KX_Shortcut_PhoneCommandData_2",
                          "KX_NavValid_PhoneCommandData", "keyboardOutput\":\"Neon Skyline",
                          "KX_CancelKeyboard_PhoneCommandData"}) {
    const size_t found = summary.find(cls, at);
    ASSERT_NE(found, std::string::npos) << cls << " after offset " << at << "\n" << summary;
    // Moving one past the hit makes the next search look only further on, so the order is checked
    // and the second KX_NavValid_PhoneCommandData cannot be satisfied by the first. Other text may
    // stand between two hits.
    at = found + 1;
  }
}

// The same Knob is dragged twice, by 200 and then by 900, and the script awaits the pause command
// only after the second drag.
TEST_F(NewerGameScriptTest, PauseSliderDraggedToItsEndPausesAndTheBackKeyUsesTheNavigationEntry) {
  Console console = StartConsole({"--no-discovery", "--scenario", kScenarios + "newer_game_dance.json"});
  auto args = ConnectArgs(console);
  const fs::path script = dir_.path() / "dance.txt";
  std::ofstream(script) << "until OnConsoleConnected 30\n"
                           "expect-screen DanceViewScreen 30\n"
                           "wait 1.5\n"
                           "drag Knob 200 0\n"
                           "wait 1\n"
                           "drag Knob 900 0\n" +
                               Until("KX_Pause_PhoneCommandData") +
                               "expect-screen SwipePanel 30\n"
                               "wait 1.5\n"
                               "back\n" +
                               Until("KX_NavBack_PhoneCommandData");
  args.insert(args.end(), {"--script", script.string(), "--motion", "synthetic"});
  EXPECT_EQ(RunApp(args), 0) << Diagnostics();
  const std::string summary = console.Summary();
  // The short drag sprang back: one pause only, then the back entry.
  EXPECT_THAT(summary, ::testing::HasSubstr("KX_Pause_PhoneCommandData x1"));
  EXPECT_THAT(summary, ::testing::HasSubstr("KX_NavBack_PhoneCommandData x1"));
  EXPECT_LT(summary.find("pause slider: received"), summary.find("back key: received"));
}

}  // namespace
}  // namespace kx::shell_testing
