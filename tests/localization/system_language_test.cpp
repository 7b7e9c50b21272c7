/*
 * Checks how system languages are recognised, numbered and named, and how they line up with the
 * columns of the string table. Codes are turned into enumeration values, and values into names and
 * column numbers. The last test goes through the locale plug-in, which it installs and takes out
 * again.
 */
#include "platform/locale/system_language.h"

#include <gtest/gtest.h>

#include <memory>

#include "localization/languages.h"
#include "localization_fixture.h"

namespace kx::platform {
namespace {

TEST(SystemLanguageTest, CodesMapToTheEnumeration) {
  struct Case {
    const char* code;
    SystemLanguage expected;
    int32_t value;
  };
  // The part before '-', '_' or '@' decides, whatever its case, so "pt-BR" and "pt_PT.UTF-8" are
  // both Portuguese. A longer word is not cut down to a code: "portuguese" is Unknown.
  const Case cases[] = {
      {"pt", SystemLanguage::Portuguese, 28},    {"pt-BR", SystemLanguage::Portuguese, 28},
      {"pt_PT.UTF-8", SystemLanguage::Portuguese, 28}, {"PL", SystemLanguage::Polish, 27},
      {"zh", SystemLanguage::Chinese, 6},        {"zh-Hant", SystemLanguage::Chinese, 6},
      {"zh_CN", SystemLanguage::Chinese, 6},     {"ja", SystemLanguage::Japanese, 22},
      {"ko", SystemLanguage::Korean, 23},        {"nl", SystemLanguage::Dutch, 9},
      {"fr", SystemLanguage::French, 14},        {"de", SystemLanguage::German, 15},
      {"es", SystemLanguage::Spanish, 34},       {"en", SystemLanguage::English, 10},
      {"da", SystemLanguage::Danish, 8},         {"fi", SystemLanguage::Finnish, 13},
      {"nb", SystemLanguage::Norwegian, 26},     {"no", SystemLanguage::Norwegian, 26},
      {"sv", SystemLanguage::Swedish, 35},       {"it", SystemLanguage::Italian, 21},
      {"ru", SystemLanguage::Russian, 30},       {"iw", SystemLanguage::Hebrew, 17},
      {"he", SystemLanguage::Hebrew, 17},        {"in", SystemLanguage::Indonesian, 20},
      {"sr@latin", SystemLanguage::SerboCroatian, 31}, {"vi", SystemLanguage::Vietnamese, 39},
      {"", SystemLanguage::Unknown, 42},         {"C", SystemLanguage::Unknown, 42},
      {"xx", SystemLanguage::Unknown, 42},       {"portuguese", SystemLanguage::Unknown, 42},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SystemLanguageFromCode(c.code), c.expected) << c.code;
    // Pins the number behind the enumerator, so that inserting or reordering languages is noticed.
    EXPECT_EQ(static_cast<int32_t>(c.expected), c.value) << c.code;
  }
}

TEST(SystemLanguageTest, NamesOfTheTableLanguages) {
  EXPECT_EQ(SystemLanguageName(SystemLanguage::French), "French");
  EXPECT_EQ(SystemLanguageName(SystemLanguage::ChineseTraditional), "ChineseTraditional");
  EXPECT_EQ(SystemLanguageName(SystemLanguage::Unknown), "Unknown");
  EXPECT_EQ(SystemLanguageName(static_cast<SystemLanguage>(99)), "Unknown");
  const char* columns[] = {"Japanese", "Korean",  "Dutch",      "French",  "German",            "Spanish",
                           "English",  "Danish",  "Finnish",    "Norwegian", "Swedish",         "Portuguese",
                           "Italian",  "ChineseSimplified", "Russian", "ChineseTraditional"};
  // Walks both directions: column to name through kTableLanguages, and language back to its
  // column. The names are spelled out above so that a swapped pair of columns fails.
  for (int32_t i = 0; i < kLanguageCount; ++i) {
    EXPECT_EQ(SystemLanguageName(kTableLanguages[i]), columns[i]);
    EXPECT_EQ(LanguageColumn(kTableLanguages[i]), i);
  }
  EXPECT_EQ(LanguageColumn(SystemLanguage::Polish), -1);
  // Plain Chinese has no column, since the table keeps Simplified and Traditional apart.
  EXPECT_EQ(LanguageColumn(SystemLanguage::Chinese), -1);
}

TEST(SystemLanguageTest, CurrentLanguageComesFromTheInstalledPlugIn) {
  SetLocaleInfo(std::make_shared<kx::testing::FakeLocaleInfo>("pl", "PL"));
  EXPECT_EQ(CurrentSystemLanguage(), SystemLanguage::Polish);
  // Takes the plug-in out again, so that later tests do not run with a Polish system.
  SetLocaleInfo(nullptr);
}

}  // namespace
}  // namespace kx::platform
