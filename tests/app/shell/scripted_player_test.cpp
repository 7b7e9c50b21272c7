// The scripted player through the real binary: a journey over the landed
// screens, steps that fail (the line, the reason, what was shown, exit 3),
// scripts that are a bad command line (exit 2), and a script against the
// console emulator that sees the console's screens and its own commands.
#include "app_process_fixture.h"

namespace kx::shell_testing {
namespace {

// Each test writes a script into the fixture's temporary directory, runs the binary on it, and
// then judges that run by its exit code, its stderr and the events it printed. The helpers reduce
// the event lines to plain string lists, so a whole run can be compared in one expectation.
class ScriptedPlayerTest : public AppProcessTest {
 protected:
  // Returns the full path, because the app names a script in its messages and events just as it
  // was given, and the tests compare against that. Writing the same name again replaces the old
  // text.
  std::string WriteScript(const std::string& name, const std::string& text) {
    const fs::path file = dir_.path() / name;
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // a run can read the file.
    std::ofstream(file) << text;
    return file.string();
  }

  // The "step" of every OnScriptStepDone line, in order.
  std::vector<std::string> StepsDone() const {
    // Repeats are kept: a script with four "back" lines gives four entries. A step that fails is
    // reported as OnScriptStepFailed instead and so is absent here.
    std::vector<std::string> steps;
    for (const auto& e : Events()) {
      if (e->GetFieldAsString("event") == "OnScriptStepDone") steps.push_back(e->GetFieldAsString("step"));
    }
    return steps;
  }
  // Names stay in printed order with their repeats, so a caller can count how often an event
  // occurred.
  std::vector<std::string> AllEventNames() const {
    std::vector<std::string> names;
    for (const auto& e : Events()) names.push_back(e->GetFieldAsString("event"));
    return names;
  }
};

TEST_F(ScriptedPlayerTest, AJourneyOverTheLandingScreenRunsEveryStepOnTheVirtualClock) {
  const std::string shot = (dir_.path() / "landing.png").string();
  // The tap after "quit" is there to be left out: the expected list below ends with "quit", so
  // playing one step more would fail the test.
  const std::string script = WriteScript("journey.txt",
                                         "# the home screen\n"
                                         "expect-screen LandingScreen\n"
                                         "tap PlayBtn\n"
                                         "expect-screen ControllerTutorial\n"
                                         "back\n"
                                         "until OnPopupPopped Name=ControllerTutorial\n"
                                         "tap UiRoot/.../LandingScreen/SettingsBtn\n"
                                         "back\n"
                                         "longpress SettingsBtn 0.5\n"
                                         "back\n"
                                         "swipe left\n"
                                         "swipe up on PlayBtn 2\n"
                                         "drag PlayBtn 0 -80\n"
                                         "back\n"
                                         "wait 30\n"
                                         "screenshot " + shot + "\n"
                                         "until OnPopupPushed layer=AppPopupLayer Name=ErrorPopup\n"
                                         "quit\n"
                                         "tap PlayBtn\n");
  // This is the real clock. The limit below is under the 30 seconds of the "wait 30" step, so a
  // run that really slept through the wait could not pass.
  const auto started = std::chrono::steady_clock::now();
  // Without the local network the landing's background discovery ends at
  // once, so the Play button takes taps from the first frame.
  EXPECT_EQ(RunApp({"--headless", "--events", "--network", "none", "--script", script}), 0) << Diagnostics();
  // "wait 30" took virtual time only.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 25s);

  // ElementsAre wants exactly these steps in this order. Each is the script's line as written, and
  // the "#" line is not a step.
  EXPECT_THAT(StepsDone(), ::testing::ElementsAre("expect-screen LandingScreen", "tap PlayBtn",
                                                  "expect-screen ControllerTutorial", "back",
                                                  "until OnPopupPopped Name=ControllerTutorial",
                                                  "tap UiRoot/.../LandingScreen/SettingsBtn", "back",
                                                  "longpress SettingsBtn 0.5", "back", "swipe left",
                                                  "swipe up on PlayBtn 2", "drag PlayBtn 0 -80", "back", "wait 30",
                                                  "screenshot " + shot,
                                                  "until OnPopupPushed layer=AppPopupLayer Name=ErrorPopup", "quit"))
      << Diagnostics();
  JSONPtr shown = Event("OnScreenShown");
  ASSERT_TRUE(shown);
  // The whole line is compared as text, so the order of the fields counts as well as their values.
  EXPECT_EQ(JSON::Stringify(shown),
            R"({"event":"OnScreenShown","layer":"ContentLayer","Name":"LandingScreen","transition":false})");
  JSONPtr done = Event("OnScriptStepDone");
  ASSERT_TRUE(done);
  EXPECT_EQ(done->GetFieldAsString("source"), script);
  EXPECT_EQ(done->GetField("line")->AsString(), "2");
  // A PNG file starts with one non-letter byte, followed by the letters "PNG" at offsets 1 to 3.
  EXPECT_EQ(ReadText(shot).substr(1, 3), "PNG");
}

TEST_F(ScriptedPlayerTest, AFailingStepNamesItsLineAndWhatWasShownAndEndsWithThree) {
  struct Case {
    std::string script;
    std::string line;  // expected on stderr
  };
  const Case cases[] = {
      {"expect-screen LandingScreen\ntap okButton\ntap PlayBtn\n",
       "s.txt:2: tap okButton: no visible element named okButton; shown: ContentLayer: LandingScreen [PlayBtn, "
       "SettingsBtn]"},
      {"tap text:\"Play\"\n", "s.txt:1: tap text:\"Play\": no visible element showing \"Play\"; shown:"},
      {"\n\nexpect-screen SettingsScreen 0.5\n", "s.txt:3: expect-screen SettingsScreen 0.5: SettingsScreen is not "
                                                 "shown; shown: ContentLayer: LandingScreen"},
      {"until OnSoundPlayed 0.5\n", "s.txt:1: until OnSoundPlayed 0.5: no OnSoundPlayed within 0.5 s"},
      {"type hello\n", "s.txt:1: type hello: the keyboard is not open"},
      {"{\"root\":{\"__class\":\"KX_Tap\"}}\n", "s.txt:1: {\"root\":{\"__class\":\"KX_Tap\"}}: no console session"},
  };
  for (const Case& c : cases) {
    const std::string script = WriteScript("s.txt", c.script);
    EXPECT_EQ(RunApp({"--headless", "--events", "--network", "none", "--script", script}), 3) << c.script
                                                                                             << Diagnostics();
    // The file is named as it was given; the test gives a full path.
    EXPECT_THAT(app_->Stderr(), ::testing::HasSubstr(script.substr(0, script.size() - 5) + c.line)) << c.script;
    JSONPtr failed = Event("OnScriptStepFailed");
    // Must stop the test here when the event is absent, as the next check reads through the
    // pointer.
    ASSERT_TRUE(failed) << c.script << Diagnostics();
    // The event's error must also appear on stderr, after a colon, so the two reports cannot drift
    // apart.
    EXPECT_THAT(app_->Stderr(), ::testing::HasSubstr(": " + failed->GetFieldAsString("error"))) << c.script;
    // Nothing after the failed step is played.
    EXPECT_THAT(StepsDone(), ::testing::Not(::testing::Contains("tap PlayBtn"))) << c.script;
  }
}

TEST_F(ScriptedPlayerTest, AnUnreadableOrBadScriptIsABadCommandLine) {
  const std::string bad = WriteScript("bad.txt", "tap PlayBtn\n\nfly away\n");
  EXPECT_EQ(RunApp({"--headless", "--script", bad}), 2);
  EXPECT_THAT(app_->Stderr(), ::testing::HasSubstr("--script: " + bad + ":3: unknown verb \"fly\""));
  EXPECT_TRUE(Events().empty());

  // Here the verb is known but its argument is not a number, so the message gives the form the
  // verb wants.
  const std::string wrong = WriteScript("wrong.txt", "wait soon\n");
  EXPECT_EQ(RunApp({"--headless", "--script", wrong}), 2);
  EXPECT_THAT(app_->Stderr(), ::testing::HasSubstr(wrong + ":1: wants wait SECONDS"));

  // No file of this name was written. Only the end of the message is compared.
  EXPECT_EQ(RunApp({"--headless", "--script", (dir_.path() / "none.txt").string()}), 2);
  EXPECT_THAT(app_->Stderr(), ::testing::HasSubstr("none.txt: cannot read the script"));
  // A window run reads its script before opening anything.
  EXPECT_EQ(RunApp({"--script", bad}), 2);
  EXPECT_THAT(app_->Stderr(), ::testing::HasSubstr("--script: " + bad + ":3: unknown verb \"fly\""));
}

TEST_F(ScriptedPlayerTest, AScriptSeesTheConsolesScreensAndTheCommandsItSends) {
  Console console = StartConsole({"--no-discovery", "--scenario", kScenarios + "menus.json"});
  auto args = ConnectArgs(console);
  // An "until" moves past the events it reads, so the second one accepts only a screen shown after
  // the connection. The last one waits for the app's own report of the swipe that the JSON line
  // sends.
  const std::string script = WriteScript(
      "menus.txt",
      "until OnConsoleConnected 30\n"
      "until OnScreenShown layer=ContentLayer 30\n"
      "{\"root\":{\"__class\":\"KX_SwipeInput_PhoneCommandData\",\"direction\":\"LEFT\"}}\n"
      "until OnCommandSent command.root.__class=KX_SwipeInput_PhoneCommandData 30\n");
  args.insert(args.end(), {"--script", script});
  EXPECT_EQ(RunApp(args), 0) << Diagnostics();
  EXPECT_EQ(StepsDone().size(), 4u) << Diagnostics();

  // The landing screen, then the console's carousel behind the transition.
  std::vector<std::string> screens;
  // Shown and closed events go into one list, so their order relative to each other is checked
  // too.
  for (const auto& e : Events()) {
    const std::string name = e->GetFieldAsString("event");
    if (name == "OnScreenShown" || name == "OnScreenClosed") screens.push_back(JSON::Stringify(e));
  }
  // (The session's end at the quit brings the landing back after these.)
  if (screens.size() > 3) screens.resize(3);
  EXPECT_THAT(screens, ::testing::ElementsAre(
                           R"({"event":"OnScreenShown","layer":"ContentLayer","Name":"LandingScreen","transition":false})",
                           R"({"event":"OnScreenClosed","layer":"ContentLayer","Name":"LandingScreen"})",
                           R"({"event":"OnScreenShown","layer":"ContentLayer","Name":"CarouselScreen","transition":true})"))
      << Diagnostics();
  // The handshake's messages are commands too; motion batches are not.
  const auto names = AllEventNames();
  // A lower bound: the script's swipe is one of these, so at least three others must have been
  // sent.
  EXPECT_GE(std::count(names.begin(), names.end(), "OnCommandSent"), 4) << Diagnostics();
  for (const auto& e : Events()) {
    if (e->GetFieldAsString("event") == "OnCommandSent") {
      // Searching the whole line finds the class name at whatever depth it is nested in the
      // command.
      EXPECT_EQ(JSON::Stringify(e).find("KX_PhoneScoringData"), std::string::npos);
    }
  }
  // The console's own account, which shows that the swipe arrived there and was not merely
  // reported as sent.
  const std::string summary = console.Summary();
  EXPECT_THAT(summary, ::testing::HasSubstr("KX_SwipeInput_PhoneCommandData"));
  EXPECT_THAT(summary, ::testing::HasSubstr("closed by the phone: 1001"));
}

}  // namespace
}  // namespace kx::shell_testing
