/*
 * Covers text from markup to lines. ParseRichText turns tags into plain text plus style spans,
 * LayoutText breaks that into lines and pieces, and the Text component puts both behind its
 * setters. Expected widths come from the text measurer and not from fixed numbers, so the checks
 * do not depend on the metrics of a particular font.
 */
#include <gtest/gtest.h>

#include "platform/text/text_measurer.h"
#include "platform/ui/ui_fixture.h"

namespace kx::ui::testing {
namespace {

struct SpanExpect {
  // The defaults let a table row write {"Hello"} for a span with no colour of its own, neither
  // bold nor italic.
  SpanExpect(std::string t, std::optional<std::string> c = std::nullopt, bool b = false, bool i = false)
      : text(std::move(t)), color(std::move(c)), bold(b), italic(i) {}
  std::string text;
  std::optional<std::string> color;  // hex; none = the Text's own colour
  bool bold;
  bool italic;
};

struct RichCase {
  // Becomes part of the test's name, so it must be unique and made of letters, digits or
  // underscores, as googletest requires.
  const char* name;
  const char* source;
  const char* shown;
  std::vector<SpanExpect> spans;
};

class RichTextParsing : public ::testing::TestWithParam<RichCase> {};

TEST_P(RichTextParsing, Spans) {
  const RichCase& c = GetParam();
  const RichText rich = ParseRichText(c.source);
  EXPECT_EQ(rich.text, c.shown);
  // Must stop the test on a mismatch, because the loop indexes both lists by the same i.
  ASSERT_EQ(rich.spans.size(), c.spans.size());
  size_t expectedBegin = 0;
  for (size_t i = 0; i < c.spans.size(); ++i) {
    const TextSpan& span = rich.spans[i];
    SCOPED_TRACE("span " + std::to_string(i));
    // Each span starts where the one before ended. "Press PLAY now" gives 0 to 6, 6 to 10 and 10
    // to 14.
    EXPECT_EQ(span.begin, expectedBegin) << "spans cover the text without gaps";
    EXPECT_EQ(rich.text.substr(span.begin, span.end - span.begin), c.spans[i].text);
    EXPECT_EQ(span.hasColor, c.spans[i].color.has_value());
    // The check above does not stop the test, so both sides are tested before the optional is
    // read.
    if (span.hasColor && c.spans[i].color) {
      EXPECT_EQ(span.color.ToHex(), *c.spans[i].color);
    }
    EXPECT_EQ(span.bold, c.spans[i].bold);
    EXPECT_EQ(span.italic, c.spans[i].italic);
    expectedBegin = span.end;
  }
  // The last span reaches the end of the text; for empty text there are no spans and both sides
  // are 0.
  EXPECT_EQ(expectedBegin, rich.text.size());
}

// Colours compare as eight hex digits: #0f0 widens to #00ff00ff, with full alpha when none is
// given. In the nested case a new span starts wherever the style changes, and "d" falls back to
// bold without a colour. Tags that cannot be read stay in the text as typed.
INSTANTIATE_TEST_SUITE_P(
    Cases, RichTextParsing,
    ::testing::Values(
        RichCase{"plain", "Hello", "Hello", {{"Hello"}}},
        RichCase{"empty", "", "", {}},
        RichCase{"oneColour",
                 "Press <color=#ff2e93ff>PLAY</color> now",
                 "Press PLAY now",
                 {{"Press "}, {"PLAY", "#ff2e93ff"}, {" now"}}},
        RichCase{"shortHexAndPalette",
                 "<color=#0f0>go</color><color=accentCyan>!</color>",
                 "go!",
                 {{"go", "#00ff00ff"}, {"!", "#1fe0f0ff"}}},
        RichCase{"nested",
                 "<b>a<color=#000000>b<i>c</i></color>d</b>",
                 "abcd",
                 {{"a", std::nullopt, true}, {"b", "#000000ff", true}, {"c", "#000000ff", true, true},
                  {"d", std::nullopt, true}}},
        RichCase{"unclosedRunsToTheEnd", "x<color=#ff0000>red", "xred", {{"x"}, {"red", "#ff0000ff"}}},
        RichCase{"unknownTagsStay", "a <size=3>b</size> <3", "a <size=3>b</size> <3", {{"a <size=3>b</size> <3"}}},
        RichCase{"badColourStays", "<color=#zz>x</color>", "<color=#zz>x</color>", {{"<color=#zz>x</color>"}}},
        RichCase{"strayClosingStays", "a</b>c", "a</b>c", {{"a</b>c"}}}),
    [](const ::testing::TestParamInfo<RichCase>& info) { return std::string(info.param.name); });

TEST(RichTextOff, TagsAreText) {
  // The second argument switches tags off, so the markup comes back as one unstyled span.
  const RichText rich = ParseRichText("<b>x</b>", false);
  EXPECT_EQ(rich.text, "<b>x</b>");
  ASSERT_EQ(rich.spans.size(), 1u);
  EXPECT_FALSE(rich.spans[0].bold);
}

// The default size of 40 matches the size the layout tests pass, which keeps both sides
// comparable.
float Width(std::string_view text, float size = 40, bool bold = false) {
  return text::MeasureTextWidth(text, {size, bold, false});
}

TEST(TextLayout, WrapsAtSpacesAndKeepsWidthsOfTheMeasurer) {
  const RichText rich = ParseRichText("one two three four");
  // One unit of slack lets three words fit but not the fourth. The space at the break adds nothing
  // to the first line's width.
  const float limit = Width("one two three") + 1;
  const std::vector<TextLine> lines = LayoutText(rich, {40, false, false, 1, limit});
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NEAR(lines[0].width, Width("one two three"), 0.05f);
  EXPECT_NEAR(lines[1].width, Width("four"), 0.05f);
  // Without a width, one line as wide as the measurer says.
  const std::vector<TextLine> one = LayoutText(rich, {40, false, false, 1, 0});
  ASSERT_EQ(one.size(), 1u);
  EXPECT_NEAR(one[0].width, Width("one two three four"), 0.05f);
}

TEST(TextLayout, LongWordsBreakAndLineBreaksHold) {
  const std::vector<TextLine> lines =
      LayoutText(ParseRichText("abcdefghij\n\nxy"), {40, false, false, 1, Width("abcde") + 0.5f});
  // "abcde" / "fghij" / "" / "xy"
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_NEAR(lines[0].width, Width("abcde"), 0.05f);
  // The second line break leaves an empty line, which still counts as a line.
  EXPECT_EQ(lines[2].width, 0);
  EXPECT_NEAR(lines[3].width, Width("xy"), 0.05f);
}

TEST(TextLayout, EastAsianTextBreaksBetweenCharacters) {
  const std::string text = "こんにちは世界";
  const float limit = Width("こんにち") + 0.5f;
  const std::vector<TextLine> lines = LayoutText(ParseRichText(text), {40, false, false, 1, limit});
  // There are no spaces in the seven characters: four fill the first line and three go to the
  // second.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NEAR(lines[0].width, Width("こんにち"), 0.05f);
}

TEST(TextLayout, StyledSpansMeasureInTheirStyle) {
  const std::vector<TextLine> lines = LayoutText(ParseRichText("ab<b>cd</b>"), {40, false, false, 1, 0});
  ASSERT_EQ(lines.size(), 1u);
  ASSERT_EQ(lines[0].pieces.size(), 2u);
  // The bold piece starts where the regular "ab" ends, and its own width is measured in bold.
  EXPECT_NEAR(lines[0].pieces[1].x, Width("ab"), 0.05f);
  EXPECT_NEAR(lines[0].pieces[1].width, Width("cd", 40, true), 0.05f);
  EXPECT_TRUE(lines[0].pieces[1].bold);
}

TEST_F(UiTest, TextComponentSizesAndCase) {
  RectTransform* rect = Box(root(), "Label", {0, 0}, {300, 100});
  auto* text = rect->element()->AddComponent<Text>();
  text->SetFontSize(40);
  text->SetText("Hello <color=#ff0000>world</color> again");
  EXPECT_EQ(text->shownText().text, "Hello world again");
  // The preferred width is that of the unwrapped text, rounded up, even though the box is just 300
  // wide.
  EXPECT_NEAR(text->preferredWidth(), std::ceil(Width("Hello world again")), 0.01f);
  // Wrapped at the 300-unit width.
  const size_t lines = text->lines().size();
  // How many lines there are depends on the font, so the height is checked against the count
  // actually found.
  EXPECT_GE(lines, 2u);
  EXPECT_NEAR(text->preferredHeight(), static_cast<float>(lines) * text->lineHeight(), 0.01f);
  text->SetHorizontalOverflow(HorizontalWrapMode::Overflow);
  EXPECT_EQ(text->lines().size(), 1u);

  text->SetUpperCase(true);
  text->SetText("Straße <b>ça va</b> привет");
  // Upper case applies to accented and Cyrillic letters, while "ß" stays as it is. The tags are
  // still read, so the second span remains bold.
  EXPECT_EQ(text->shownText().text, "STRAßE ÇA VA ПРИВЕТ");
  EXPECT_TRUE(text->shownText().spans[1].bold);
  EXPECT_EQ(text->text(), "Straße <b>ça va</b> привет") << "the text itself keeps its case";
  EXPECT_FALSE(text->raycastTarget) << "labels do not catch touches unless asked";
}

}  // namespace
}  // namespace kx::ui::testing
