// Reading player scripts: every verb's form, quoting, and the bad lines that
// make a bad command line.
#include "app/shell/player_script.h"

#include <gtest/gtest.h>

#include <fstream>

#include "testing/temp_dir.h"

namespace kx::shell {
namespace {

// Pins down the script language through its parser, from a single line to a whole text and a file
// on disk. One and ErrorOf wrap the single-line call for lines that must parse and lines that must
// not, and the tests then look at the step's fields or at the message. A line has three outcomes:
// a step, a success without a step, or an error. Optional numbers that were left out come back
// negative.
ScriptStep One(const std::string& line) {
  std::optional<ScriptStep> step;
  std::string error;
  EXPECT_TRUE(ParseScriptLine(line, "s.txt", 7, step, error)) << line << ": " << error;
  EXPECT_TRUE(step.has_value()) << line;
  // EXPECT_TRUE records a failure but goes on, so a missing step is replaced by a default one
  // instead of letting value() throw.
  return step.value_or(ScriptStep{});
}

// Callers search the message for a fragment, so the wording around that fragment is not fixed by
// these tests.
std::string ErrorOf(const std::string& line) {
  std::optional<ScriptStep> step;
  std::string error;
  EXPECT_FALSE(ParseScriptLine(line, "s.txt", 7, step, error)) << line;
  return error;
}

TEST(PlayerScriptTest, EveryVerbReadsItsArguments) {
  ScriptStep s = One("  tap AppPopupLayer/.../okButton  ");
  EXPECT_EQ(s.verb, ScriptVerb::Tap);
  EXPECT_EQ(s.target, "AppPopupLayer/.../okButton");
  EXPECT_EQ(s.text, "tap AppPopupLayer/.../okButton");
  EXPECT_EQ(s.Where(), "s.txt:7");

  // The script line reads text:"Play now \"here\"" after the verb. A quote may open in the middle
  // of a word: the prefix stays, the outer quotes go and each escaped quote becomes a plain one.
  s = One("tap text:\"Play now \\\"here\\\"\"");
  EXPECT_EQ(s.target, "text:Play now \"here\"");

  s = One("longpress PlayBtn 2.5");
  EXPECT_EQ(s.verb, ScriptVerb::LongPress);
  EXPECT_DOUBLE_EQ(s.seconds, 2.5);
  // Negative means no duration was given. A typed -1 is refused as a bad line, so the two cases
  // cannot be confused.
  EXPECT_LT(One("longpress PlayBtn").seconds, 0);

  s = One("swipe left");
  EXPECT_EQ(s.argument, "left");
  EXPECT_TRUE(s.target.empty());
  EXPECT_LT(s.centimetres, 0);
  // The word after "on" is the target and the number after it is still the length, here Rows and
  // 4.
  s = One("swipe up on Rows 4");
  EXPECT_EQ(s.argument, "up");
  EXPECT_EQ(s.target, "Rows");
  EXPECT_DOUBLE_EQ(s.centimetres, 4);
  EXPECT_DOUBLE_EQ(One("swipe down 1.5").centimetres, 1.5);

  s = One("drag Slider 300 -20");
  EXPECT_EQ(s.verb, ScriptVerb::Drag);
  EXPECT_DOUBLE_EQ(s.dx, 300);
  EXPECT_DOUBLE_EQ(s.dy, -20);

  // Unquoted text runs to the end of the line, so a # inside it is typed and starts no comment.
  // Quotes are needed to keep blanks at either end.
  EXPECT_EQ(One("type Dancer 42  # not a comment").argument, "Dancer 42  # not a comment");
  EXPECT_EQ(One("type \"  spaced  \"").argument, "  spaced  ");
  EXPECT_EQ(One("key backspace").argument, "backspace");
  EXPECT_EQ(One("back").verb, ScriptVerb::Back);
  EXPECT_DOUBLE_EQ(One("wait 0.25").seconds, 0.25);

  // Each word with an equals sign becomes a name and value pair, in the order written, and a
  // dotted path stays whole as the name. The closing 3 is the time limit.
  s = One("until OnScreenShown layer=AppPopupLayer command.root.__class=X 3");
  EXPECT_EQ(s.argument, "OnScreenShown");
  ASSERT_EQ(s.fields.size(), 2u);
  EXPECT_EQ(s.fields[1].first, "command.root.__class");
  EXPECT_EQ(s.fields[1].second, "X");
  EXPECT_DOUBLE_EQ(s.seconds, 3);

  EXPECT_EQ(One("screenshot out/a.png").verb, ScriptVerb::Screenshot);
  EXPECT_NE(ErrorOf("screenshot out/a b.png").find("wants screenshot FILE"), std::string::npos);
  EXPECT_EQ(One("screenshot \"out/a b.png\"").argument, "out/a b.png");
  s = One("expect-screen LandingScreen 1");
  EXPECT_EQ(s.argument, "LandingScreen");
  EXPECT_DOUBLE_EQ(s.seconds, 1);
  s = One("expect-text ErrorPopup/.../Body \"Try again.\" 30");
  EXPECT_EQ(s.verb, ScriptVerb::ExpectText);
  EXPECT_EQ(s.target, "ErrorPopup/.../Body");
  EXPECT_EQ(s.argument, "Try again.");
  EXPECT_DOUBLE_EQ(s.seconds, 30);
  EXPECT_EQ(One("expect-text Advice \"\"").argument, "") << "an empty text is a text";
  EXPECT_EQ(One("quit").verb, ScriptVerb::Quit);

  s = One(R"({"root":{"__class":"KX_Tap"}})");
  EXPECT_EQ(s.verb, ScriptVerb::Send);
  ASSERT_TRUE(s.command);
  EXPECT_EQ(LightJSON::JSON::Stringify(s.command), R"({"root":{"__class":"KX_Tap"}})");
}

// The parse succeeds but leaves step empty. A lone \r is what remains of a blank line in a file
// with \r\n line ends.
TEST(PlayerScriptTest, BlankLinesAndCommentsAreNoSteps) {
  for (const char* line : {"", "   ", "\r", "# tap okButton", "   # indented"}) {
    std::optional<ScriptStep> step;
    std::string error;
    EXPECT_TRUE(ParseScriptLine(line, "s.txt", 1, step, error)) << line;
    EXPECT_FALSE(step.has_value()) << line;
  }
}

TEST(PlayerScriptTest, BadLinesSayWhatTheVerbWants) {
  const std::pair<const char*, const char*> cases[] = {
      {"tpa okButton", "unknown verb \"tpa\""},
      {"Tap okButton", "unknown verb \"Tap\""},
      {"tap", "wants tap TARGET"},
      {"tap a b", "wants tap TARGET"},
      {"tap \"unclosed", "a quote is not closed"},
      {"longpress x -1", "wants longpress TARGET [SECONDS]"},
      {"swipe sideways", "wants swipe"},
      {"swipe left 0", "wants swipe"},
      {"swipe left on", "wants swipe"},
      {"drag x 1", "wants drag TARGET DX DY"},
      {"drag x 1 y", "wants drag TARGET DX DY"},
      {"type", "wants type TEXT"},
      {"key enter", "wants key done|cancel|backspace"},
      {"back now", "wants back"},
      {"wait", "wants wait SECONDS"},
      {"wait -2", "wants wait SECONDS"},
      {"wait nan", "wants wait SECONDS"},
      {"until", "wants until EVENT"},
      {"until OnX 3 layer=a", "wants until EVENT"},
      {"expect-screen", "wants expect-screen NAME"},
      {"expect-text Body", "wants expect-text TARGET TEXT [SECONDS]"},
      {"expect-text Body \"a\" soon", "wants expect-text TARGET TEXT [SECONDS]"},
      {"quit now", "wants quit"},
      {"{not json", "not a JSON object"},
      {"[1,2]", "unknown verb \"[1,2]\""},
      {R"({"__class":"KX_Tap"})", "a console command is {\"root\":{\"__class\":...}}"},
      {R"({"root":3})", "a console command is {\"root\":{\"__class\":...}}"},
  };
  // The first character picks the route: "{not json" is tried as JSON, while "[1,2]" is valid JSON
  // but is looked up as a verb. Verbs are case-sensitive, and the limit of until must come last,
  // so a field after the 3 is refused.
  for (const auto& [line, expected] : cases) {
    EXPECT_NE(ErrorOf(line).find(expected), std::string::npos) << line << " gave: " << ErrorOf(line);
  }
}

TEST(PlayerScriptTest, AScriptNamesItsFirstBadLine) {
  ParsedScript good = ParseScript("# journey\ntap PlayBtn\n\nwait 1\nquit\n", "j.txt");
  ASSERT_TRUE(good.ok) << good.error;
  ASSERT_EQ(good.steps.size(), 3u);
  EXPECT_EQ(good.steps[1].line, 4);
  EXPECT_EQ(good.steps[1].source, "j.txt");

  ParsedScript bad = ParseScript("tap PlayBtn\r\nwait 1\r\nfly away\r\ntap x\r\n", "j.txt");
  EXPECT_FALSE(bad.ok);
  EXPECT_EQ(bad.error, "j.txt:3: unknown verb \"fly\"");
}

TEST(PlayerScriptTest, AMissingFileOrAFolderCannotBeRead) {
  kx::testing::TempDir dir;
  EXPECT_EQ(LoadScript((dir.path() / "none.txt").string()).error, (dir.path() / "none.txt").string() + ": cannot read the script");
  EXPECT_FALSE(LoadScript(dir.path().string()).ok);
  const auto file = dir.path() / "ok.txt";
  // The file has no newline at its end, and its last line must still be read.
  std::ofstream(file) << "back";
  ParsedScript read = LoadScript(file.string());
  ASSERT_TRUE(read.ok);
  ASSERT_EQ(read.steps.size(), 1u);
  EXPECT_EQ(read.steps[0].source, file.string());
}

}  // namespace
}  // namespace kx::shell
