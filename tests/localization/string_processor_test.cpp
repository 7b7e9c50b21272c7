/*
 * Pins down the text helpers of StringProcessor by feeding them tables of inputs and comparing the
 * strings that come back. The helpers are static, so most tests call them with no setup. The date
 * tests are the exception: the answer depends on the current time, so a fixture installs a fixed
 * clock before the test and takes it out afterwards. One of them also builds a localization
 * engine, because the texts come from its database once a manager exists and from English
 * fallbacks otherwise. The ellipsis tests measure their strings with text::MeasureTextWidth
 * instead of assuming glyph widths.
 */
#include "localization/string_processor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "localization_fixture.h"
#include "platform/text/text_measurer.h"
#include "platform/text/utf8.h"

namespace kx {
namespace {

// U+202F, three bytes in UTF-8, so expected strings that hold it are longer in bytes than they
// look.
const std::string kNarrowNoBreakSpace = "\xE2\x80\xAF";

// A marker takes the white space after it along but leaves the space before it. In the first row
// the space before [/C] stays and the one after it goes, which leaves a single space between
// "Title" and "by".
TEST(RemoveMarkersTest, DeletesBracketsAndTheSpaceAfterThem) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"[C:FF0000] Song Title [/C] by Artist", "Song Title by Artist"},
      {"Press [icon:A]\t\n  to start", "Press to start"},
      {"[var:X]", ""},
      {"no markers", "no markers"},
      {"a [ b", "a [ b"},             // no closing bracket: kept
      {"a ] b [c]", "a ] b "},        // a lone "]" is text
      {"x[a[b]c]y", "xc]y"},          // up to the next "]", not the matching one
      {"[a]\xE3\x80\x80\xC2\xA0z", "z"},  // ideographic and no-break spaces are white space too
      {"[a]\xE6\x97\xA5", "\xE6\x97\xA5"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(StringProcessor::removeMarkers(c.text), c.expected) << c.text;
}

TEST(FormatCustomizableStringTest, FillsPlaceholdersInOrderWhateverTheirCase) {
  // The third marker finds no value, yet its prefix still comes back in lower case: "[vAr:code]"
  // turns into "[var:code]".
  EXPECT_EQ(StringProcessor::formatCustomizableString("[VAR:CODE]-[Var:CODE]-[vAr:code]", {{"CODE", "7"}}),
            "7-7-[var:code]");  // the key itself matches exactly
  // The pairs are applied one after the other. A first turns the text into "[var:B] and [var:B]",
  // then B fills both places.
  EXPECT_EQ(StringProcessor::formatCustomizableString("[var:A] and [var:B]", {{"A", "[var:B]"}, {"B", "b"}}),
            "b and b");  // a later value fills what an earlier one brought in
  EXPECT_EQ(StringProcessor::formatCustomizableString("[var:A]", {{"B", "b"}}), "[var:A]");
  // A value that contains its own placeholder is put in once per occurrence and not searched
  // again; otherwise the replacement would never end.
  EXPECT_EQ(StringProcessor::formatCustomizableString("[var:A][var:A]", {{"A", "[var:A]x"}}), "[var:A]x[var:A]x");
  // The text ends inside the prefix, so the comparison has to stop at the end of the string and
  // keep what is there.
  EXPECT_EQ(StringProcessor::formatCustomizableString("[va", {{"A", "a"}}), "[va");
}

TEST(FormatScoreTest, GroupsDigitsTheFrenchWay) {
  const std::string s = kNarrowNoBreakSpace;
  struct Case {
    int64_t score;
    std::string expected;
  };
  // Groups of three are counted from the right and the sign takes no part, so -12 gets no
  // separator. The smallest int64_t has no positive counterpart in its type, so its digits cannot
  // be had by simply negating the score.
  const Case cases[] = {
      {0, "0"},
      {999, "999"},
      {1000, "1" + s + "000"},
      {1234567, "1" + s + "234" + s + "567"},
      {-1234567, "-1" + s + "234" + s + "567"},
      {-12, "-12"},
      {std::numeric_limits<int64_t>::min(),
       "-9" + s + "223" + s + "372" + s + "036" + s + "854" + s + "775" + s + "808"},
  };
  for (const Case& c : cases) EXPECT_EQ(StringProcessor::formatScore(c.score), c.expected) << c.score;
}

TEST(FormatCaloriesTest, TwoDecimalsWithAPoint) {
  struct Case {
    double value;
    const char* expected;
  };
  // A negative value that rounds to zero loses its sign: -0.004 gives "0.00", not "-0.00".
  const Case cases[] = {
      {3.14159, "3.14"}, {0, "0.00"},     {12.5, "12.50"},       {1234567.891, "1234567.89"},
      // Rounded as written in decimal, halves away from zero, although
      // 2.675 and 1.005 are stored a little below their text.
      {0.125, "0.13"},   {2.675, "2.68"}, {1.005, "1.01"},     {-2.675, "-2.68"},
      {-1.5, "-1.50"},   {0.004, "0.00"}, {-0.004, "0.00"},    {99.995, "100.00"},
      {0.0001234, "0.00"}, {0.00999, "0.01"}, {1e-300, "0.00"}, {123456789012.345, "123456789012.35"},
  };
  for (const Case& c : cases) EXPECT_EQ(StringProcessor::formatCalories(c.value), c.expected) << c.value;
  EXPECT_EQ(StringProcessor::formatCalories(std::numeric_limits<double>::quiet_NaN()), "NaN");
  // 1e20 is beyond the range of int64_t (about 9.2e18), so the digits cannot be taken from a
  // 64-bit integer.
  EXPECT_EQ(StringProcessor::formatCalories(1e20), "100000000000000000000.00");
}

TEST(ParseIPAddressTest, AcceptsFourDigitGroupsWithAnOptionalPort) {
  struct Case {
    const char* text;
    std::optional<std::string> expected;
  };
  // The check is one of shape, not of range. A group takes one to three digits, so 999 passes and
  // 1234 does not; a port takes one to five, so 99999 passes and 123456 does not. White space
  // around the address is trimmed, while a space inside it is refused.
  const Case cases[] = {
      {"192.168.1.20", "192.168.1.20"},
      {"  10.0.0.1:6000 \t", "10.0.0.1:6000"},
      {"\n1.2.3.4:65535\r\n", "1.2.3.4:65535"},
      {"999.999.999.999", "999.999.999.999"},
      {"1.2.3.4:99999", "1.2.3.4:99999"},
      {"1.2.3.4.5", std::nullopt},
      {"1.2.3", std::nullopt},
      {"1.2.3.4:", std::nullopt},
      {"1.2.3.4:123456", std::nullopt},
      {"1234.1.1.1", std::nullopt},
      {"1..2.3", std::nullopt},
      {"a.b.c.d", std::nullopt},
      {"192.168.1.2x", std::nullopt},
      {"192.168.1 .2", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(StringProcessor::parseIPAddress(c.text), c.expected) << "'" << c.text << "'";
}

class DateDifferenceTest : public ::testing::Test {
 protected:
  using Time = StringProcessor::UtcTime;
  void SetUp() override {
    // The lambda captures this, so it must not outlive the fixture; TearDown removes it while the
    // object still exists.
    StringProcessor::SetUtcClock([this] { return now_; });
  }
  void TearDown() override { StringProcessor::SetUtcClock(nullptr); }

  const Time now_ = std::chrono::sys_days{std::chrono::year{2024} / 3 / 1} + std::chrono::hours(12);
};

TEST_F(DateDifferenceTest, PicksTheLargestWholeUnit) {
  using namespace std::chrono;
  struct Case {
    system_clock::duration ago;
    const char* expected;  // the English fallbacks: no manager here
  };
  // Units have fixed lengths: a year is 365 days, a month 30 and a week 7, and the division drops
  // the rest. So 364 days is 364 / 30 = 12 months, and 29 days is 29 / 7 = 4 weeks. Nothing below
  // a minute is shown.
  const Case cases[] = {
      {days(400), "1 year(s) ago"},
      {days(365 * 3 + 100), "3 year(s) ago"},
      {days(365), "1 year(s) ago"},
      {days(364), "12 month(s) ago"},
      {days(30), "1 month(s) ago"},
      {days(29), "4 week(s) ago"},
      {days(7), "1 week(s) ago"},
      {days(6) + hours(23), "6 day(s) ago"},
      {days(1), "1 day(s) ago"},
      {hours(23) + minutes(59), "23 hour(s) ago"},
      {hours(1), "1 hour(s) ago"},
      {minutes(59) + seconds(59), "59 minute(s) ago"},
      {minutes(2), "2 minute(s) ago"},
      {seconds(20), "1 minute(s) ago"},
      {seconds(0), "1 minute(s) ago"},
      {-hours(3), "1 minute(s) ago"},  // a time in the future counts as a minute
  };
  for (const Case& c : cases)
    EXPECT_EQ(StringProcessor::GetLocalizedDateDifference(now_ - c.ago), c.expected)
        << duration_cast<seconds>(c.ago).count() << " s";
}

TEST_F(DateDifferenceTest, UsesTheManagersLanguage) {
  LocalizationSources sources = testing::Sources(platform::SystemLanguage::French);
  // The single row holds the text for years, in column 3, the French one. It must be set before
  // the sources are moved into the engine.
  sources.database = std::make_shared<StringDatabase>(
      "{" + testing::TableRow(13856, {{3, "il y a [var:TIME_UNIT] an(s)"}}) + "}");
  testing::LocalizationEngine world(std::move(sources));
  EXPECT_EQ(StringProcessor::GetLocalizedDateDifference(now_ - std::chrono::days(800)), "il y a 2 an(s)");
  // The day text has no row here. With a manager present the result is the marker for a missing
  // text and not the English fallback.
  EXPECT_EQ(StringProcessor::GetLocalizedDateDifference(now_ - std::chrono::days(1)), "<MISSING_PHONE:13859>");
}

TEST(ApplyEllipsisTest, LongTitlesAreCutToFit) {
  const text::TextStyle style{28.0f, true, false};
  struct Case {
    const char* name;
    std::string text;
    float maxWidth;
  };
  const Case cases[] = {
      {"Latin", "Kinexa Party Megamix: The Ultimate Summer Collection 2024", 300.0f},
      {"Japanese", "\xE3\x83\x80\xE3\x83\xB3\xE3\x82\xB9\xE3\x81\xA8\xE9\x9F\xB3\xE6\xA5\xBD\xE3\x81\xAE"
                   "\xE7\xB4\xA0\xE6\x99\xB4\xE3\x82\x89\xE3\x81\x97\xE3\x81\x84\xE4\xB8\x96\xE7\x95\x8C",
       200.0f},
      {"Mixed", "Coach \xE3\x83\x80\xE3\x83\xB3\xE3\x82\xB9 Cyrillic \xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82",
       150.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A title that already fits would come back whole and make the checks below pointless.
    ASSERT_GT(text::MeasureTextWidth(c.text, style), c.maxWidth);
    const std::string cut = StringProcessor::applyEllipsis(c.text, style, c.maxWidth);
    // Keeps size() - 3 from wrapping around, which would make substr throw.
    ASSERT_GE(cut.size(), 3u);
    EXPECT_EQ(cut.substr(cut.size() - 3), "...");
    EXPECT_LE(text::MeasureTextWidth(cut, style), c.maxWidth);
    const std::string kept = cut.substr(0, cut.size() - 3);
    EXPECT_EQ(c.text.compare(0, kept.size(), kept), 0) << "the kept part is a prefix";
    EXPECT_GT(kept.size(), 0u);
    // One more character would not have fitted.
    const size_t next = text::DecodeOne(c.text, kept.size()).length;
    // The kept part may use what is left of the box after the dots, measured on their own.
    // DecodeOne gives the byte length of the next character, so the longer piece still ends on a
    // character boundary.
    EXPECT_GT(text::MeasureTextWidth(c.text.substr(0, kept.size() + next), style),
              c.maxWidth - text::MeasureTextWidth("...", style));
  }
}

TEST(ApplyEllipsisTest, ShortTextsStayAndTinyWidthsGiveTheDots) {
  const text::TextStyle style{24.0f, false, false};
  const float width = text::MeasureTextWidth("Play", style);
  EXPECT_EQ(StringProcessor::applyEllipsis("Play", style, width + 1), "Play");
  EXPECT_EQ(StringProcessor::applyEllipsis("", style, 10), "");
  // Not even the first letter fits, and the dots come back alone rather than an empty text.
  EXPECT_EQ(StringProcessor::applyEllipsis("Play", style, 1), "...");
}

// Only a text narrower than its box stays whole; one exactly as wide is cut.
TEST(ApplyEllipsisTest, ATextExactlyAsWideAsItsBoxIsCut) {
  const text::TextStyle style{24.0f, false, false};
  const std::string title = "Dance Floor";
  const float width = text::MeasureTextWidth(title, style);
  ASSERT_GT(width, 0.0f);
  // nextafter gives the smallest float above the measured width, so this call and the next one sit
  // on either side of the limit.
  EXPECT_EQ(StringProcessor::applyEllipsis(title, style, std::nextafter(width, 1e9f)), title);
  const std::string cut = StringProcessor::applyEllipsis(title, style, width);
  EXPECT_NE(cut, title);
  ASSERT_GE(cut.size(), 3u);
  EXPECT_EQ(cut.substr(cut.size() - 3), "...");
  EXPECT_LE(text::MeasureTextWidth(cut, style), width);
}

}  // namespace
}  // namespace kx
