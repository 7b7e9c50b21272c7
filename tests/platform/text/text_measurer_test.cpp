/*
 * Checks text widths and the choice of fonts behind them. For a style the measurer builds a chain
 * of font files, splits the text into runs by the font that has each character, and adds up the
 * widths, taking the widest line. The first tests need the DejaVu and Noto CJK fonts installed;
 * the missing-font tests use temporary folders to check estimates, synthetic styles and logging.
 * The last test covers the UTF-8 decoding, where offsets count bytes.
 */
#include "platform/text/text_measurer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/log/log.h"
#include "platform/text/utf8.h"
#include "testing/temp_dir.h"

namespace kx::text {
namespace {

const TextStyle kRegular{24.0f, false, false};
const TextStyle kBold{24.0f, true, false};
const TextStyle kItalic{24.0f, false, true};

// Four characters of three bytes each, 12 bytes in all.
const std::string kCjkSample = "\xE6\x97\xA5\xE6\x9C\xAC\xED\x95\x9C\xE4\xB8\xAD";  // 日本한中

// The length check comes first, because the unsigned subtraction would wrap for a text shorter
// than the tail. Comparing only the end keeps the font folder out of the tests.
bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The default measurer works on the fonts the setup script installs.
class DefaultFontsTest : public ::testing::Test {
 protected:
  TextMeasurer measurer_;
};

TEST_F(DefaultFontsTest, LongerTextsMeasureWiderAndLinesMeasureSeparately) {
  const float hello = measurer_.MeasureTextWidth("Hello", kRegular);
  const float helloWorld = measurer_.MeasureTextWidth("Hello world", kRegular);
  EXPECT_GT(hello, 0.0f);
  EXPECT_GT(helloWorld, hello);
  EXPECT_EQ(measurer_.MeasureTextWidth("", kRegular), 0.0f);
  EXPECT_EQ(measurer_.MeasureTextWidth("Hello", TextStyle{0.0f, false, false}), 0.0f);
  // The widest line counts, not the sum.
  EXPECT_FLOAT_EQ(measurer_.MeasureTextWidth("Hi\nHello world", kRegular), helloWorld);
  // Twice the size is about twice the width (hinting rounds each glyph).
  const float big = measurer_.MeasureTextWidth("Hello world", TextStyle{48.0f, false, false});
  // The tolerance is a tenth of the smaller width, so 5% of the expected one.
  EXPECT_NEAR(big, 2 * helloWorld, 0.1 * helloWorld);
}

TEST_F(DefaultFontsTest, CjkCharactersComeFromTheCjkFont) {
  const FontChain chain = measurer_.ChainFor(kRegular);
  // The order matters: a run's font number is an index into this list, here 0 for Latin and 1 for
  // CJK.
  ASSERT_EQ(chain.files.size(), 2u);
  EXPECT_TRUE(EndsWith(chain.files[0].path, "DejaVuSans.ttf"));
  EXPECT_TRUE(EndsWith(chain.files[1].path, "NotoSansCJK-Regular.ttc"));

  const std::string mixed = "Ab" + kCjkSample + "c";
  const std::vector<FontRun> runs = measurer_.RunsFor(mixed, kRegular);
  // Runs are half-open byte ranges that join up: "Ab" is 0 to 2, the CJK part 2 to 14 and "c" 14
  // to 15.
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].begin, 0u);
  EXPECT_EQ(runs[0].end, 2u);
  EXPECT_EQ(runs[0].font, 0);
  EXPECT_EQ(runs[1].begin, 2u);
  EXPECT_EQ(runs[1].end, 2 + kCjkSample.size());
  EXPECT_EQ(runs[1].font, 1);
  EXPECT_EQ(runs[2].font, 0);
  EXPECT_EQ(runs[2].end, mixed.size());

  // A CJK glyph is a full em wide, clearly wider than a Latin letter.
  const float nichi = measurer_.MeasureTextWidth("\xE6\x97\xA5", kRegular);
  EXPECT_NEAR(nichi, 24.0f, 1.0f);
  EXPECT_GT(nichi, measurer_.MeasureTextWidth("a", kRegular));
}

TEST_F(DefaultFontsTest, BoldIsWiderAndItalicUsesTheObliqueFile) {
  for (const std::string& text : {std::string("Kinexa Controller"), std::string("W"), kCjkSample}) {
    SCOPED_TRACE(text);
    // Equal widths are allowed because CJK glyphs can fill the same full em in both weights; the
    // strict check below uses Latin text.
    EXPECT_GE(measurer_.MeasureTextWidth(text, kBold), measurer_.MeasureTextWidth(text, kRegular));
  }
  EXPECT_GT(measurer_.MeasureTextWidth("Kinexa Controller", kBold),
            measurer_.MeasureTextWidth("Kinexa Controller", kRegular));

  const FontChain italic = measurer_.ChainFor(kItalic);
  ASSERT_EQ(italic.files.size(), 2u);
  EXPECT_TRUE(EndsWith(italic.files[0].path, "DejaVuSans-Oblique.ttf"));
  EXPECT_FALSE(italic.files[0].syntheticItalic);
  // The CJK family has no slanted file: the renderer slants the regular one.
  EXPECT_TRUE(EndsWith(italic.files[1].path, "NotoSansCJK-Regular.ttc"));
  // The flag is set per file, so one chain can mix a real oblique font with a slanted regular one.
  EXPECT_TRUE(italic.files[1].syntheticItalic);
  EXPECT_TRUE(EndsWith(measurer_.ChainFor(kBold).files[1].path, "NotoSansCJK-Bold.ttc"));
}

TEST_F(DefaultFontsTest, KerningAppliesWithinOneFontOnly) {
  const float a = measurer_.MeasureTextWidth("A", kRegular);
  const float v = measurer_.MeasureTextWidth("V", kRegular);
  // A and V are a classic kerning pair, drawn closer together than their separate widths.
  EXPECT_LT(measurer_.MeasureTextWidth("AV", kRegular), a + v);
  // No kerning across a change of font.
  const float nichi = measurer_.MeasureTextWidth("\xE6\x97\xA5", kRegular);
  // The CJK character between them splits the text into three runs, so the widths simply add up.
  EXPECT_FLOAT_EQ(measurer_.MeasureTextWidth("A\xE6\x97\xA5V", kRegular), a + nichi + v);
}

TEST_F(DefaultFontsTest, PrefixWidthsMatchMeasuringEachPrefix) {
  // Mixes kerning pairs, a change of font, a line break, Cyrillic and an invalid byte, the places
  // where a running sum could drift from measuring each prefix afresh.
  const std::string text = "AVA To\xE6\x97\xA5\xE6\x9C\xAC\nWide line here, \xD0\x9F\xD1\x80\xD0\xB8 \xFF!";
  for (const TextStyle& style : {kRegular, kBold, TextStyle{0.0f, false, false}}) {
    const std::vector<float> widths = measurer_.MeasurePrefixWidths(text, style);
    const std::vector<size_t> boundaries = CharacterBoundaries(text);
    // There is one width per boundary, including offset 0 and the end, so even size 0 gives a full
    // list.
    ASSERT_EQ(widths.size(), boundaries.size());
    for (size_t i = 0; i < boundaries.size(); ++i)
      EXPECT_FLOAT_EQ(widths[i], measurer_.MeasureTextWidth(text.substr(0, boundaries[i]), style)) << i;
  }
}

TEST_F(DefaultFontsTest, BrokenUtf8StillMeasures) {
  const float broken = measurer_.MeasureTextWidth("ab\xFF\xE6\x97", kRegular);
  EXPECT_GT(broken, measurer_.MeasureTextWidth("ab", kRegular));
  const std::vector<FontRun> runs = measurer_.RunsFor("ab\xFF\xE6\x97", kRegular);
  ASSERT_FALSE(runs.empty());
  // The last run must reach the end of all 5 bytes; the invalid ones may not be cut off.
  EXPECT_EQ(runs.back().end, 5u);
}

TEST_F(DefaultFontsTest, ConcurrentMeasuringAgrees) {
  const std::string text = "Concurrent " + kCjkSample + " measuring";
  // Measured with a separate object, so that the threads are the first to use measurer_ and meet
  // any work it does on first use together.
  const float expected = TextMeasurer().MeasureTextWidth(text, kRegular);
  std::vector<std::thread> threads;
  // Sized up front so that threads never resize it. Thread t writes only slots t * 50 to t * 50 +
  // 49, so no lock is needed.
  std::vector<float> results(4 * 50);
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 50; ++i)
        results[t * 50 + i] = measurer_.MeasureTextWidth(text, i % 2 == 0 ? kRegular : kBold);
    });
  for (auto& thread : threads) thread.join();
  // Even slots hold the regular style, as t * 50 is even; the bold ones only add competing work
  // and are not compared.
  for (size_t i = 0; i < results.size(); i += 2) EXPECT_FLOAT_EQ(results[i], expected) << i;
}

TEST(TextMeasurerMissingFontsTest, EstimatesAndLogsEachMissingFileOnce) {
  kx::testing::TempDir empty;
  log::LogCapture capture;
  // The usual families are looked up in an empty folder, so every font file is missing.
  TextMeasurer measurer(FontSettings{{empty.str()}, FontSettings::Defaults().families});

  const float latin = measurer.MeasureTextWidth("Hello world", kRegular);
  const float cjk = measurer.MeasureTextWidth("\xE6\x97\xA5", kRegular);
  EXPECT_GT(latin, 0.0f);
  EXPECT_GT(measurer.MeasureTextWidth("Hello world, again", kRegular), latin);
  // The estimate still gives a CJK character a full em, 24 at this size.
  EXPECT_NEAR(cjk, 24.0f, 0.5f);
  EXPECT_TRUE(measurer.ChainFor(kRegular).files.empty());
  const std::vector<FontRun> runs = measurer.RunsFor("ab", kRegular);
  ASSERT_EQ(runs.size(), 1u);
  // -1 marks a run that no font file covers.
  EXPECT_EQ(runs[0].font, -1);

  // Several texts were measured in this style, yet each missing file is reported once.
  EXPECT_EQ(capture.Count("font file not found: DejaVuSans.ttf"), 1u);
  EXPECT_EQ(capture.Count("font file not found: NotoSansCJK-Regular.ttc"), 1u);
}

TEST(TextMeasurerMissingFontsTest, MissingBoldFileIsMadeFromTheRegularOne) {
  kx::testing::TempDir folder;
  std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", folder.path() / "DejaVuSans.ttf");
  // Has the name of the oblique font but no font data, so it is found and then fails to open,
  // unlike the bold file, which is absent.
  std::filesystem::path garbage = folder.path() / "DejaVuSans-Oblique.ttf";
  FILE* f = std::fopen(garbage.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("not a font", f);
  std::fclose(f);

  log::LogCapture capture;
  // Only the first default family is used, so each chain has a single file.
  FontSettings settings{{folder.str()}, {FontSettings::Defaults().families[0]}};
  TextMeasurer measurer(settings);

  const FontChain bold = measurer.ChainFor(kBold);
  ASSERT_EQ(bold.files.size(), 1u);
  EXPECT_EQ(bold.files[0].path, (folder.path() / "DejaVuSans.ttf").string());
  EXPECT_TRUE(bold.files[0].syntheticBold);
  // The synthetic weight must count in the measured width too, not just set the flag.
  EXPECT_GT(measurer.MeasureTextWidth("Bold", kBold), measurer.MeasureTextWidth("Bold", kRegular));

  // An unreadable file is reported and skipped for the next candidate.
  const FontChain italic = measurer.ChainFor(kItalic);
  ASSERT_EQ(italic.files.size(), 1u);
  EXPECT_TRUE(italic.files[0].syntheticItalic);
  EXPECT_TRUE(capture.Contains("cannot open font " + garbage.string()));
  EXPECT_EQ(capture.Count("font file not found: DejaVuSans-Bold.ttf"), 1u);
}

TEST(Utf8Test, DecodesValidAndReplacesInvalidSequences) {
  struct Case {
    std::string text;
    std::vector<char32_t> expected;
  };
  // Each byte of an invalid sequence becomes its own replacement character, so the cut-off pair E6
  // 97 gives two and the three-byte surrogate gives three.
  const Case cases[] = {
      {"aZ", {U'a', U'Z'}},
      {"\xC3\xA9\xE2\x80\xAF\xF0\x9F\x98\x80", {0xE9, 0x202F, 0x1F600}},
      {"\xC0\xAF", {kReplacementCharacter, kReplacementCharacter}},  // overlong "/"
      {"\xED\xA0\x80", {kReplacementCharacter, kReplacementCharacter, kReplacementCharacter}},  // surrogate
      {"a\xE6\x97", {U'a', kReplacementCharacter, kReplacementCharacter}},                    // cut short
      {"\x80x", {kReplacementCharacter, U'x'}},
  };
  for (const Case& c : cases) {
    std::vector<char32_t> got;
    size_t bytes = 0;
    for (const CodePoint& cp : DecodeUtf8(c.text)) {
      got.push_back(cp.value);
      // Each offset must equal the sum of the lengths before it, so the code points cover the
      // input without gaps or overlaps, even where it is invalid.
      EXPECT_EQ(cp.offset, bytes);
      bytes += cp.length;
    }
    EXPECT_EQ(bytes, c.text.size());
    EXPECT_EQ(got, c.expected) << c.text;
  }

  std::string encoded;
  for (char32_t cp : {U'a', char32_t{0xE9}, char32_t{0x202F}, char32_t{0x1F600}}) AppendUtf8(encoded, cp);
  EXPECT_EQ(encoded, "a\xC3\xA9\xE2\x80\xAF\xF0\x9F\x98\x80");
  // The characters take 1, 2, 3 and 4 bytes, so the boundaries are the running sums from 0 to 10:
  // five for four characters.
  EXPECT_EQ(CharacterBoundaries(encoded), (std::vector<size_t>{0, 1, 3, 6, 10}));
}

}  // namespace
}  // namespace kx::text
