/*
 * Checks reading, searching, writing and describing subtitles in the SRT format. A table of named
 * cases drives the parser, which gives either a package of cues or nothing at all. The lookup is
 * tried at times around the edges of three cues. The last package test ties reading and writing
 * together: what Stringify makes of a parsed package has to parse into an equal one.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "media/subtitles/subtitle.h"

namespace kx {
namespace {

using namespace std::chrono_literals;

Subtitle Cue(int32_t number, SubtitleTime start, SubtitleTime end, std::string text) {
  return Subtitle{number, start, end, std::move(text)};
}

struct ParseCase {
  // Becomes part of the test's name through the generator at the end of the table, so it must be
  // unique and made of characters that GoogleTest accepts there.
  const char* name;
  const char* text;
  // An empty vector is not the same as none: empty or blank text parses well and gives no cues.
  std::optional<std::vector<Subtitle>> expected;  // none: the parse fails
};

class SubtitleParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(SubtitleParse, ReadsTheText) {
  const ParseCase& c = GetParam();
  std::optional<SubtitlePackage> package = SubtitlePackage::Parse(c.text);
  // A failing case has no package to look into, so the test ends here.
  if (!c.expected) {
    EXPECT_FALSE(package.has_value());
    return;
  }
  ASSERT_TRUE(package.has_value());
  EXPECT_EQ(package->Subtitles, *c.expected);
}

// Shared by the cases that differ just in line ends and blank lines, which must not change the
// cues.
const std::vector<Subtitle> kTwoCues = {Cue(1, 1500ms, 3000ms, "Hello"), Cue(2, 3s, 4200ms, "World")};

// The fraction is read by its digits and cut to milliseconds: ",5" is 500 ms and ",1239999" is 123
// ms, while eight digits fail. Cue numbers must fit an int32, so 2147483648 fails. Minutes stop
// below 60 and hours below 24. A dot does no harm in the end time, but in the start time it stands
// where the arrow is expected and the parse fails. One bad cue discards the good ones before it as
// well.
INSTANTIATE_TEST_SUITE_P(
    Cases, SubtitleParse,
    ::testing::Values(
        ParseCase{"Empty", "", std::vector<Subtitle>{}},
        ParseCase{"Blank", " \r\n\t\n ", std::vector<Subtitle>{}},
        ParseCase{"LineFeeds", "1\n00:00:01,500 --> 00:00:03,000\nHello\n\n2\n00:00:03,000 --> 00:00:04,200\nWorld\n",
                  kTwoCues},
        ParseCase{"CarriageReturns",
                  "1\r\n00:00:01,500 --> 00:00:03,000\r\nHello\r\n\r\n2\r\n00:00:03,000 --> 00:00:04,200\r\nWorld\r\n",
                  kTwoCues},
        ParseCase{"NoFinalLineFeed", "1\n00:00:01,500 --> 00:00:03,000\nHello\n\n2\n00:00:03,000 --> 00:00:04,200\nWorld",
                  kTwoCues},
        ParseCase{"LeadingBlankLinesAndManyBetween",
                  "\n\n  1\n00:00:01,500 --> 00:00:03,000\nHello\n\n\n\n2\n00:00:03,000 --> 00:00:04,200\nWorld\n\n\n",
                  kTwoCues},
        ParseCase{"ThreeTextLines", "7\n01:02:03,004 --> 01:02:05,000\none\ntwo\nthree\n",
                  std::vector<Subtitle>{Cue(7, 1h + 2min + 3s + 4ms, 1h + 2min + 5s, "one\ntwo\nthree")}},
        ParseCase{"PositionAfterTheEndTime", "1\n00:00:01,000 --> 00:00:02,000 X1:40 X2:600 Y1:20 Y2:50\nHi\n",
                  std::vector<Subtitle>{Cue(1, 1s, 2s, "Hi")}},
        ParseCase{"SpacesAroundTheArrow", "1\n  00:00:01,000-->00:00:02,000\nHi\n",
                  std::vector<Subtitle>{Cue(1, 1s, 2s, "Hi")}},
        ParseCase{"ShortFieldsAndLongFraction", "1\n0:0:1,5 --> 0:0:2,1239999\nHi\n",
                  std::vector<Subtitle>{Cue(1, 1500ms, 2123ms, "Hi")}},
        ParseCase{"NoFraction", "1\n00:00:01 --> 00:00:02\nHi\n", std::vector<Subtitle>{Cue(1, 1s, 2s, "Hi")}},
        ParseCase{"SignedPaddedNumber", " +0012 \n00:00:01,000 --> 00:00:02,000\nHi\n",
                  std::vector<Subtitle>{Cue(12, 1s, 2s, "Hi")}},
        // The first line after the timestamp is the text even when empty, so
        // the next lines up to an empty one belong to it.
        ParseCase{"EmptyFirstTextLine", "1\n00:00:01,000 --> 00:00:02,000\n\n2\n00:00:03,000 --> 00:00:04,000\nB\n",
                  std::vector<Subtitle>{Cue(1, 1s, 2s, "\n2\n00:00:03,000 --> 00:00:04,000\nB")}},
        ParseCase{"NoText", "1\n00:00:01,000 --> 00:00:02,000", std::vector<Subtitle>{Cue(1, 1s, 2s, "")}},
        // The end time's run of time characters stops at the dot; the rest
        // of the line is ignored.
        ParseCase{"DotInTheEndTime", "1\n00:00:01,000 --> 00:00:02.750\nHi\n",
                  std::vector<Subtitle>{Cue(1, 1s, 2s, "Hi")}},
        ParseCase{"DotInTheStartTime", "1\n00:00:01.500 --> 00:00:03,000\nHi\n", std::nullopt},
        ParseCase{"NotANumber", "one\n00:00:01,000 --> 00:00:02,000\nHi\n", std::nullopt},
        ParseCase{"NumberTooLarge", "2147483648\n00:00:01,000 --> 00:00:02,000\nHi\n", std::nullopt},
        ParseCase{"NoArrow", "1\n00:00:01,000 -> 00:00:02,000\nHi\n", std::nullopt},
        ParseCase{"ArrowCutShort", "1\n00:00:01,000 --", std::nullopt},
        ParseCase{"NoEndTime", "1\n00:00:01,000 --> \n", std::nullopt},
        ParseCase{"EndsAfterTheNumber", "1\n", std::nullopt},
        ParseCase{"EmptyStartTime", "1\n--> 00:00:02,000\nHi\n", std::nullopt},
        ParseCase{"MinutesOutOfRange", "1\n00:60:01,000 --> 00:61:02,000\nHi\n", std::nullopt},
        ParseCase{"HoursOutOfRange", "1\n24:00:00,000 --> 24:00:01,000\nHi\n", std::nullopt},
        ParseCase{"DayForm", "1\n1:00:00:00,000 --> 1:00:00:01,000\nHi\n", std::nullopt},
        ParseCase{"TwoCommas", "1\n00:00:01,000,5 --> 00:00:02,000\nHi\n", std::nullopt},
        ParseCase{"FractionTooLong", "1\n00:00:01,12345678 --> 00:00:02,000\nHi\n", std::nullopt},
        ParseCase{"OneBadCueSpoilsAll",
                  "1\n00:00:01,000 --> 00:00:02,000\nfine\n\nx\n00:00:03,000 --> 00:00:04,000\nbad\n", std::nullopt}),
    [](const ::testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

TEST(SubtitlePackage, FindsTheCueShownAtATime) {
  SubtitlePackage package;
  package.Subtitles = {Cue(1, 1s, 2s, "a"), Cue(2, 2s, 3s, "b"), Cue(3, 4s, 5s, "c")};
  // A cue is shown from its start up to, but not including, its end. At 2 s the answer is "b" and
  // not "a", and at 3 s, where no cue follows at once, there is none.
  struct Case {
    // Seconds as a double, so that 4.9995 s stays before the end of "c"; rounded to milliseconds
    // it would be 5 s and find nothing.
    std::chrono::duration<double> time;
    const char* text;  // null: nothing shown
  } cases[] = {
      {0.999s, nullptr}, {1s, "a"},    {1.5s, "a"},     {2s, "b"},  // the next cue starts at a's end
      {2.999s, "b"},     {3s, nullptr}, {3.5s, nullptr}, {4s, "c"}, {4.9995s, "c"}, {5s, nullptr}, {60s, nullptr},
  };
  for (const Case& c : cases) {
    const Subtitle* found = package.FindSubtitle(c.time);
    if (!c.text) {
      EXPECT_EQ(found, nullptr) << c.time.count();
    } else {
      ASSERT_NE(found, nullptr) << c.time.count();
      EXPECT_EQ(found->Text, c.text) << c.time.count();
    }
  }
  // A package without cues has to answer null too.
  EXPECT_EQ(SubtitlePackage().FindSubtitle(1s), nullptr);
}

TEST(SubtitlePackage, WritesSrt) {
  SubtitlePackage package;
  package.Subtitles = {Cue(1, 1500ms, 3s, "Hello\nthere"), Cue(2, 10h + 59min + 59s + 999ms, 25h + 1ms, "")};
  // A cue ends with an empty line, and an empty text still takes a line of its own, hence the
  // three line feeds at the end. Days are not written: 25 h + 1 ms comes out as 01:00:00,001.
  EXPECT_EQ(SubtitlePackage::Stringify(package),
            "1\n00:00:01,500 --> 00:00:03,000\nHello\nthere\n\n"
            "2\n10:59:59,999 --> 01:00:00,001\n\n\n");
  EXPECT_EQ(SubtitlePackage::Stringify(SubtitlePackage()), "");
}

TEST(SubtitlePackage, WhatItWritesReadsBackTheSame) {
  // Gathers inputs that are awkward to write back: mixed line ends, a short fraction, a position,
  // a negative number, a text that starts with an empty line and one made of white space.
  const char* text =
      "1\r\n00:00:01,5 --> 00:00:03,000 X1:1\r\nHello\r\nthere\r\n\r\n"
      "-4\n23:59:59,999 --> 23:59:59,9999\n\nlate\n\n"
      "9\n00:00:00,000 --> 00:00:00,001\n \t \n";
  std::optional<SubtitlePackage> parsed = SubtitlePackage::Parse(text);
  ASSERT_TRUE(parsed.has_value());
  ASSERT_EQ(parsed->Subtitles.size(), 3u);
  std::optional<SubtitlePackage> again = SubtitlePackage::Parse(SubtitlePackage::Stringify(*parsed));
  ASSERT_TRUE(again.has_value());
  // Packages are compared and not texts, since the written form has plain line feeds, three-digit
  // fractions and no positions.
  EXPECT_EQ(*again, *parsed);
}

TEST(Subtitle, DescribesItself) {
  EXPECT_EQ(Cue(3, 1500ms, 3s, "Hi\nyou").ToString(), "Subtitle #3 (00:00:01.5000000 -> 00:00:03):\nHi\nyou");
  // Days stand before a dot, so 26 h begins with "1.02". The fraction has seven digits and is left
  // out when it is zero.
  EXPECT_EQ(FormatDuration(26h + 3min + 4s + 56ms), "1.02:03:04.0560000");
  EXPECT_EQ(FormatDuration(-1500ms), "-00:00:01.5000000");
  EXPECT_EQ(FormatDuration(0ms), "00:00:00");
}

}  // namespace
}  // namespace kx
