// An older game's screens played by the scripted player through the real
// binary against the console emulator's older-game scenario: the player
// drags the carousel to the next row, validates the focused action, picks a
// coach and starts once the game enables the button; the emulator's summary
// must list those commands in that order and nothing echoed back.
#include "app_process_fixture.h"

namespace kx::shell_testing {
namespace {

class OlderGameScriptTest : public AppProcessTest {
 protected:
  std::string WriteScript(const std::string& text) {
    const fs::path file = dir_.path() / "older_game.txt";
    std::ofstream(file) << text;
    return file.string();
  }
  static std::vector<std::string> Sent(const std::vector<JSONPtr>& events) {
    std::vector<std::string> out;
    for (const auto& e : events) {
      if (e->GetFieldAsString("event") != "OnCommandSent") continue;
      JSONPtr command = e->GetField("command");
      JSONPtr root = command && command->IsObject() ? command->GetFieldAsObject("root") : nullptr;
      const std::string cls = root && root->IsObject() ? root->GetFieldAsString("__class") : std::string();
      if (cls.rfind("KX_PhoneDataCmd", 0) != 0) out.push_back(JSON::Stringify(command));
    }
    return out;
  }
};

TEST_F(OlderGameScriptTest, CarouselLobbyAndStartAsScripted) {
  Console console = StartConsole({"--no-discovery", "--scenario", kScenarios + "older_game.json"});
  auto args = ConnectArgs(console);
  const std::string script = WriteScript(
      "until OnConsoleConnected 30\n"
      "expect-screen CarouselScreen 30\n"
      "wait 2\n"
      "# one row down: the finger goes up the screen\n"
      "drag RowScroller 0 -570\n"
      "until OnCommandSent command.root.__class=ChangeItem_PhoneCommandData 20\n"
      "# the game moves the focus to (1, 2) and the phone stays quiet\n"
      "wait 2\n"
      "tap text:\"Play\"\n"
      "until OnCommandSent command.root.__class=ValidateAction_PhoneCommandData 20\n"
      "expect-screen LobbyScreen 30\n"
      "wait 2\n"
      "tap CoachItem\n"
      "until OnCommandSent command.root.__class=KX_SelectCoach_PhoneCommandData 20\n"
      "wait 2\n"
      "tap Dance\n"
      "until OnCommandSent command.root.__class=KX_StartDance_PhoneCommandData 20\n");
  args.insert(args.end(), {"--script", script});
  EXPECT_EQ(RunApp(args), 0) << Diagnostics();

  EXPECT_EQ(Sent(Events()),
            (std::vector<std::string>{
                R"({"root":{"__class":"ChangeRow_PhoneCommandData","rowIndex":1}})",
                R"({"root":{"__class":"ChangeItem_PhoneCommandData","rowIndex":1,"itemIndex":0}})",
                R"({"root":{"__class":"ValidateAction_PhoneCommandData","rowIndex":1,"itemIndex":2,"actionIndex":0}})",
                R"({"root":{"__class":"KX_SelectCoach_PhoneCommandData","coach":1}})",
                R"({"root":{"__class":"KX_StartDance_PhoneCommandData"}})"}))
      << Diagnostics();
  const std::string summary = console.Summary();
  EXPECT_THAT(summary, ::testing::HasSubstr("KX_StartDance_PhoneCommandData")) << summary;
}

}  // namespace
}  // namespace kx::shell_testing
