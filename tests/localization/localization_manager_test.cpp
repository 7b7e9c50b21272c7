/*
 * Runs a LocalizationManager inside a short-lived engine and compares its texts, language codes
 * and number forms with fixed expectations. Most tests build a LocalizationEngine from Sources,
 * which fakes the phone's language and country, and read either the small fixture table or, in
 * BuiltInTableTest, the built-in one. A living manager is reachable through the static
 * LocalizationManager::Instance and affects how JSON numbers turn into text, so tests share that
 * state. Each engine therefore ends with its scope or fixture, and some tests first check that
 * Instance is null.
 */
#include "localization/localization_manager.h"

#include <gtest/gtest.h>

#include "json/json.h"
#include "localization/number_culture.h"
#include "localization/string_ids.h"
#include "localization/string_processor.h"
#include "localization_fixture.h"
#include "platform/engine/headless_driver.h"
#include "platform/log/log.h"

namespace kx {
namespace {

using platform::SystemLanguage;
using testing::LocalizationEngine;
using testing::Sources;

struct LanguageCase {
  const char* name;
  std::optional<SystemLanguage> systemLanguage;  // none: from the locale's code
  const char* localeLanguage;
  // Zero-based column of the string table. A language without a column expects 6, the English one.
  int32_t expectedColumn;
  // Can differ from systemLanguage: generic Chinese is expected to resolve to simplified or
  // traditional by the locale code. It also stays Polish or Unknown when the texts shown are
  // English.
  SystemLanguage expectedChoice;
};

class LanguageChoiceTest : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(LanguageChoiceTest, PicksTheColumnOfThePhonesLanguage) {
  const LanguageCase& c = GetParam();
  LocalizationEngine world(Sources(c.systemLanguage, c.localeLanguage));
  LocalizationManager& manager = world.manager();
  EXPECT_EQ(manager.systemLanguageIndex, c.expectedColumn);
  EXPECT_EQ(manager.englishLanguageIndex, 6);
  EXPECT_EQ(manager.chosenLanguage(), c.expectedChoice);
  // No cell of row 21000000 is overridden in the fixture table, so its text names the column it
  // was read from: Portuguese must give "21000000:11".
  EXPECT_EQ(manager.GetLocalizedString(21000000), "21000000:" + std::to_string(c.expectedColumn));
}

INSTANTIATE_TEST_SUITE_P(
    Languages, LanguageChoiceTest,
    ::testing::Values(
        LanguageCase{"Portuguese", SystemLanguage::Portuguese, "pt", 11, SystemLanguage::Portuguese},
        LanguageCase{"JapaneseFirstColumn", SystemLanguage::Japanese, "ja", 0, SystemLanguage::Japanese},
        LanguageCase{"RussianColumn", SystemLanguage::Russian, "ru", 14, SystemLanguage::Russian},
        LanguageCase{"PolishHasNoColumn", SystemLanguage::Polish, "pl", 6, SystemLanguage::Polish},
        LanguageCase{"UnknownShowsEnglish", SystemLanguage::Unknown, "xx", 6, SystemLanguage::Unknown},
        LanguageCase{"ChineseCodeEndingInUpperT", SystemLanguage::Chinese, "zh-HANT", 15,
                     SystemLanguage::ChineseTraditional},
        LanguageCase{"ChineseCodeEndingInLowerT", SystemLanguage::Chinese, "zh-Hant", 15,
                     SystemLanguage::ChineseTraditional},
        LanguageCase{"ChineseCodeCN", SystemLanguage::Chinese, "zh-CN", 13, SystemLanguage::ChineseSimplified},
        LanguageCase{"ChineseCodeEmpty", SystemLanguage::Chinese, "", 13, SystemLanguage::ChineseSimplified},
        LanguageCase{"TraditionalDirect", SystemLanguage::ChineseTraditional, "en", 15,
                     SystemLanguage::ChineseTraditional},
        // Without a system language given, the platform's comes from the plug-in.
        LanguageCase{"FromLocalePortuguese", std::nullopt, "pt", 11, SystemLanguage::Portuguese},
        LanguageCase{"FromLocaleTraditional", std::nullopt, "zh-Hant", 15, SystemLanguage::ChineseTraditional},
        LanguageCase{"FromLocaleSimplified", std::nullopt, "zh-Hans", 13, SystemLanguage::ChineseSimplified}),
    [](const ::testing::TestParamInfo<LanguageCase>& info) { return std::string(info.param.name); });

TEST(LocalizationManagerTest, InstanceLivesWithTheComponent) {
  // Holds only if no earlier test left an engine alive, since Instance is shared by the whole
  // process.
  EXPECT_EQ(LocalizationManager::Instance, nullptr);
  {
    LocalizationEngine world(Sources(SystemLanguage::English));
    EXPECT_EQ(LocalizationManager::Instance, &world.manager());
    Component::Destroy(&world.manager());
    // The engine takes one step between Destroy and the check, so the test does not depend on the
    // component going away inside the Destroy call itself.
    HeadlessDriver(world.engine()).Step();
    EXPECT_EQ(LocalizationManager::Instance, nullptr);
  }
  {
    // A second manager can take the place of the destroyed one. This time nothing calls Destroy,
    // so the end of the engine alone has to clear Instance.
    LocalizationEngine world(Sources(SystemLanguage::English));
    EXPECT_EQ(LocalizationManager::Instance, &world.manager());
  }
  EXPECT_EQ(LocalizationManager::Instance, nullptr);
}

TEST(LocalizationManagerTest, FetchGivesTheFixedFormsForMissingTexts) {
  LocalizationEngine world(Sources(SystemLanguage::French));
  LocalizationManager& manager = world.manager();
  struct Case {
    int32_t id;
    int32_t column;
    const char* expected;
  };
  // The expected form depends on what is missing. Id 0 gives an empty text, an id without a row
  // gives the id alone, and a row without a text in that column adds the language name. Row 23
  // holds null in columns 3 and 15, while 16 and -1 lie outside the sixteen columns and are named
  // Unknown.
  const Case cases[] = {
      {0, 3, ""},
      {99, 3, "<MISSING_PHONE:99>"},
      {-1, 6, "<MISSING_PHONE:-1>"},
      {23, 3, "<MISSING_PHONE:French:23>"},
      {23, 15, "<MISSING_PHONE:ChineseTraditional:23>"},
      {23, 16, "<MISSING_PHONE:Unknown:23>"},
      {23, -1, "<MISSING_PHONE:Unknown:23>"},
      {23, 4, "23:4"},
  };
  for (bool debug : {false, true}) {
    manager.IsDebugMode = debug;
    for (const Case& c : cases) {
      std::string expected = c.expected;
      // Only found texts carry the debug prefix.
      if (debug && expected == "23:4") expected = "[23] 23:4";
      EXPECT_EQ(manager.FetchStringFromDatabase(c.id, c.column, nullptr), expected)
          << "id " << c.id << " column " << c.column << " debug " << debug;
    }
  }
  // Must be off again before the next calls, or the English text would come back as "[23] 23:6".
  manager.IsDebugMode = false;
  // French is column 3, which is null in this row. The English text in column 6 is not used in its
  // place; only the explicit English fetch returns it.
  EXPECT_EQ(manager.GetLocalizedString(23), "<MISSING_PHONE:French:23>");
  EXPECT_EQ(manager.GetEnglishLocalizedString(23), "23:6");
}

TEST(LocalizationManagerTest, TextsLoseMarkersAndGetTheirValues) {
  LocalizationEngine world(Sources(SystemLanguage::English));
  LocalizationManager& manager = world.manager();

  // The table text is "Connect [C:FFCC00]  your phone [/C]now". Dropping only the markers would
  // leave three spaces after "Connect", so the expected single space shows that the spacing is
  // tidied as well.
  EXPECT_EQ(manager.GetLocalizedString(7013), "Connect your phone now");
  manager.IsDebugMode = true;
  EXPECT_EQ(manager.GetEnglishLocalizedString(7013), "[7013] Connect your phone now");
  manager.IsDebugMode = false;

  // The keys are the bare names inside the placeholders. Row 8000 writes one as [VAR:CODE] and the
  // other as [var:NAME], so both spellings of the prefix have to be accepted.
  const CustomValues values = {{"CODE", "123456"}, {"NAME", "Ann"}};
  EXPECT_EQ(manager.GetLocalizedString(8000, values), "Code: 123456 for Ann!");
  // A placeholder left without a value goes, with the space after it.
  EXPECT_EQ(manager.GetLocalizedString(8000, CustomValues{{"NAME", "Ann"}}), "Code: for Ann!");
  EXPECT_EQ(manager.GetLocalizedString(8001), "Hello and welcome");
  // The English fetch never takes values.
  EXPECT_EQ(manager.GetEnglishLocalizedString(8001), "Hello and welcome");
}

TEST(LocalizationManagerTest, LocaleCodesComeFromThePlugIn) {
  LocalizationEngine world(Sources(SystemLanguage::Portuguese, "pt", "BR"));
  EXPECT_EQ(world.manager().GetSystemLanguage(), "pt");
  EXPECT_EQ(world.manager().GetSystemCountry(), "BR");
  // Joining the two codes above would give the same result. The zh-Hant case at the end of
  // TwoLanguageCodesFollowThePlatformLanguage tells the two ways apart.
  EXPECT_EQ(world.manager().GetTwoLanguageFromSystemLanguage(), "pt-BR");
}

TEST(LocalizationManagerTest, JsonNumbersFollowThePhonesCultureWhileItLives) {
  // A lambda, so that each call formats the number anew under the culture in force at that moment.
  const auto twoAndAHalf = [] { return LightJSON::JSON::Number(2.5)->AsString(); };
  {
    LocalizationEngine world(Sources(SystemLanguage::German, "de", "DE"));
    EXPECT_EQ(twoAndAHalf(), "2,5");
  }
  // The German manager ended with the block above, and the decimal point must be back without any
  // further call.
  EXPECT_EQ(twoAndAHalf(), "2.5");
  {
    // Same language as before but another country: Switzerland takes the point, so the language
    // code alone cannot decide.
    LocalizationEngine world(Sources(SystemLanguage::German, "de", "CH"));
    EXPECT_EQ(twoAndAHalf(), "2.5");
  }
  struct Case {
    const char* language;
    const char* country;
    char separator;
  };
  // Spanish splits by country, Russian gets its comma even without one, and "sr-Latn" carries a
  // script part after the language. Two empty codes end at the point.
  const Case cases[] = {{"fr", "FR", ','}, {"pt", "BR", ','}, {"ru", "", ','},  {"es", "ES", ','},
                        {"es", "MX", '.'}, {"en", "US", '.'}, {"ja", "JP", '.'}, {"zh-Hant", "TW", '.'},
                        {"sr-Latn", "RS", ','}, {"", "", '.'}};
  for (const Case& c : cases)
    EXPECT_EQ(DecimalSeparatorFor(c.language, c.country), c.separator) << c.language << "-" << c.country;
}

TEST(LocalizationManagerTest, TwoLanguageCodesFollowThePlatformLanguage) {
  struct Case {
    SystemLanguage language;
    const char* code;
  };
  // Languages without an entry of their own, here Greek and Unknown, get "en-US". All three
  // Chinese values share "zh-CN".
  const Case cases[] = {
      {SystemLanguage::Chinese, "zh-CN"},    {SystemLanguage::ChineseSimplified, "zh-CN"},
      {SystemLanguage::ChineseTraditional, "zh-CN"}, {SystemLanguage::Danish, "da-DK"},
      {SystemLanguage::Dutch, "nl-NL"},      {SystemLanguage::Finnish, "fi-FI"},
      {SystemLanguage::French, "fr-FR"},     {SystemLanguage::German, "de-DE"},
      {SystemLanguage::Italian, "it-IT"},    {SystemLanguage::Japanese, "ja-JP"},
      {SystemLanguage::Korean, "ko-KR"},     {SystemLanguage::Norwegian, "nb-NO"},
      {SystemLanguage::Polish, "pl-PL"},     {SystemLanguage::Portuguese, "pt-BR"},
      {SystemLanguage::Russian, "ru-RU"},    {SystemLanguage::Spanish, "es-ES"},
      {SystemLanguage::Swedish, "sv-SE"},    {SystemLanguage::English, "en-US"},
      {SystemLanguage::Greek, "en-US"},      {SystemLanguage::Unknown, "en-US"},
  };
  for (const Case& c : cases) EXPECT_EQ(TwoLanguageCode(c.language), c.code) << static_cast<int>(c.language);
  // Generic Chinese resolved to traditional still links to zh-CN.
  LocalizationEngine world(Sources(SystemLanguage::Chinese, "zh-Hant"));
  // Sources fills in "US" as the country, yet it does not appear in the code: the result follows
  // the platform language and not the plug-in's two strings.
  EXPECT_EQ(world.manager().GetTwoLanguageFromSystemLanguage(), "zh-CN");
}

TEST(LocalizationManagerTest, TryGetFallsBackToTheEnglishTextWithoutManager) {
  // An assertion that stops the test, because with a manager alive the calls below would read the
  // table and not the text passed in.
  ASSERT_EQ(LocalizationManager::Instance, nullptr);
  const CustomValues values = {{"NAME", "Ann"}};
  // The passed text gets the same treatment as a table text: the value is filled in and the colour
  // marker removed.
  EXPECT_EQ(LocalizationManager::TryGetLocalizedString(8001, "Hi [var:NAME] [C:00FF00]there", &values), "Hi Ann there");
  EXPECT_EQ(LocalizationManager::TryGetLocalizedString(8001, "Plain"), "Plain");

  LocalizationEngine world(Sources(SystemLanguage::English));
  // With a manager the id decides, and the text passed in is ignored.
  EXPECT_EQ(LocalizationManager::TryGetLocalizedString(8001, "unused", &values), "Hello Ann and welcome");
}

// The shipped table carries the suffixes and phrases the string utilities use.
class BuiltInTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LocalizationSources sources = Sources(SystemLanguage::English);
    // BuiltIn returns a reference to a table this test does not own, so the deleter does nothing;
    // the default one would delete it. Setting the database also keeps LocalizationEngine from
    // putting the fixture table in.
    sources.database = std::shared_ptr<const StringDatabase>(&StringDatabase::BuiltIn(), [](const StringDatabase*) {});
    world_ = std::make_unique<LocalizationEngine>(std::move(sources));
  }
  // A pointer because the engine is built only in SetUp. It goes with the fixture object after
  // each test, which leaves Instance null for the tests that need it so.
  std::unique_ptr<LocalizationEngine> world_;
};

TEST_F(BuiltInTableTest, RanksUseTheTableSuffixes) {
  struct Case {
    int32_t rank;
    const char* expected;
  };
  for (const Case& c : {Case{1, "1st"}, Case{2, "2nd"}, Case{3, "3rd"}, Case{4, "4th"}, Case{11, "11th"},
                        Case{21, "21th"}, Case{0, "0th"}})
    EXPECT_EQ(StringProcessor::makeRankString(c.rank), c.expected);
}

TEST_F(BuiltInTableTest, DebugModeShowsTheId) {
  LocalizationManager& manager = *LocalizationManager::Instance;
  manager.IsDebugMode = true;
  // The fixture table has a different text under 7013, so this also shows that the built-in table
  // is the one being read.
  EXPECT_EQ(manager.GetLocalizedString(StringId::Loading), "[7013] Loading...");
  EXPECT_EQ(manager.GetLocalizedString(99), "<MISSING_PHONE:99>");
}

TEST_F(BuiltInTableTest, DateDifferencesUseTheTablePhrases) {
  // A fixed noon on 1 March 2024, passed in as the present, keeps the results independent of the
  // clock.
  const StringProcessor::UtcTime now = std::chrono::sys_days{std::chrono::year{2024} / 3 / 1} + std::chrono::hours(12);
  // 400 days are a year and 35 days; only the largest unit is named.
  EXPECT_EQ(StringProcessor::GetLocalizedDateDifference(now - std::chrono::days(400), now), "1 year(s) ago");
  // Less than a minute still counts as one, so 20 seconds do not give zero.
  EXPECT_EQ(StringProcessor::GetLocalizedDateDifference(now - std::chrono::seconds(20), now), "1 minute(s) ago");
  EXPECT_EQ(StringProcessor::GetLocalizedDateDifference(now - std::chrono::hours(5), now), "5 hour(s) ago");
}

TEST(MakeRankStringTest, WorksWithoutManager) {
  ASSERT_EQ(LocalizationManager::Instance, nullptr);
  // The suffix has to come from somewhere other than a manager's table here, and matches the one
  // RanksUseTheTableSuffixes expects.
  EXPECT_EQ(StringProcessor::makeRankString(1), "1st");
  EXPECT_EQ(StringProcessor::makeRankString(22), "22th");
}

}  // namespace
}  // namespace kx
