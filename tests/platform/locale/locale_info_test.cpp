/*
 * Checks how locale names are split into language and country, and where the desktop
 * implementation gets its name from. An override comes first, then the environment variables, with
 * en and US when nothing usable is found. The override, the installed plug-in and the environment
 * are shared by the whole process, so the tests put them back when done.
 */
#include "platform/locale/locale_info.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace kx::platform {
namespace {

struct ParseCase {
  const char* name;
  const char* language;  // null: not a locale name
  const char* country;
};

TEST(ParseLocaleNameTest, ReadsPosixNamesAndLanguageTags) {
  // Encoding and modifier are dropped and letter case is normalised, so FR_ca gives fr and CA. A
  // language alone has an empty country, which differs from a rejected name. For Chinese a written
  // script beats the region: zh-Hant-CN stays zh-Hant.
  const ParseCase cases[] = {
      {"pt_BR.UTF-8", "pt", "BR"},
      {"de_DE@euro", "de", "DE"},
      {"sr_RS.UTF-8@latin", "sr", "RS"},
      {"en-GB", "en", "GB"},
      {"FR_ca", "fr", "CA"},
      {"es-419", "es", "419"},
      {"de", "de", ""},
      {"de-DE-1996", "de", "DE"},
      {"ast_ES", "ast", "ES"},
      {"C", "en", "US"},
      {"C.UTF-8", "en", "US"},
      {"POSIX", "en", "US"},
      {"", "en", "US"},
      // Chinese names its script, so that traditional can be told from simplified.
      {"zh_CN.UTF-8", "zh-Hans", "CN"},
      {"zh_SG", "zh-Hans", "SG"},
      {"zh_TW.UTF-8", "zh-Hant", "TW"},
      {"zh_HK", "zh-Hant", "HK"},
      {"zh_MO", "zh-Hant", "MO"},
      {"zh", "zh-Hans", ""},
      {"zh-Hant", "zh-Hant", ""},
      {"zh-Hans-HK", "zh-Hans", "HK"},
      {"zh-Hant-CN", "zh-Hant", "CN"},
      {"x", nullptr, nullptr},
      {"english", nullptr, nullptr},
      {"12_34", nullptr, nullptr},
      {"pt_B", nullptr, nullptr},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<LocaleCodes> codes = ParseLocaleName(c.name);
    if (!c.language) {
      EXPECT_FALSE(codes.has_value());
      continue;
    }
    // Must stop the test here, since the next lines dereference the optional.
    ASSERT_TRUE(codes.has_value());
    EXPECT_EQ(codes->language, c.language);
    EXPECT_EQ(codes->country, c.country);
  }
}

// Sets the three locale variables for the test's duration.
class LocaleEnvironment {
 public:
  LocaleEnvironment(const char* all, const char* messages, const char* lang) {
    // The old values are copied before the first Set, because setenv may invalidate the pointers
    // getenv returned. A variable that was not set stays nullopt and is unset again at the end.
    for (int i = 0; i < 3; ++i)
      if (const char* old = std::getenv(kNames[i])) old_[i] = old;
    Set(0, all);
    Set(1, messages);
    Set(2, lang);
  }
  ~LocaleEnvironment() {
    for (int i = 0; i < 3; ++i) Set(i, old_[i] ? old_[i]->c_str() : nullptr);
  }

 private:
  static constexpr const char* kNames[3] = {"LC_ALL", "LC_MESSAGES", "LANG"};
  // Null removes the variable and "" sets it to an empty value; the cases below need both.
  void Set(int i, const char* value) {
    if (value)
      ::setenv(kNames[i], value, 1);
    else
      ::unsetenv(kNames[i]);
  }
  std::optional<std::string> old_[3];
};

struct EnvironmentCase {
  const char* all;
  const char* messages;
  const char* lang;
  const char* language;
  const char* country;
};

TEST(DesktopLocaleInfoTest, TakesTheFirstSetOfLcAllLcMessagesLang) {
  // An empty variable is passed over like an unset one. The first non-empty one decides even if it
  // cannot be parsed: "not a locale" before fr_FR gives en and US, not fr.
  const EnvironmentCase cases[] = {
      {"pt_BR.UTF-8", "fr_FR", "de_DE", "pt", "BR"},
      {nullptr, "fr_FR", "de_DE", "fr", "FR"},
      {"", "", "de_DE.UTF-8", "de", "DE"},
      {nullptr, nullptr, "zh_TW.UTF-8", "zh-Hant", "TW"},
      {nullptr, nullptr, nullptr, "en", "US"},
      {"C", "fr_FR", nullptr, "en", "US"},
      {nullptr, nullptr, "POSIX", "en", "US"},
      {"not a locale", "fr_FR", nullptr, "en", "US"},
  };
  // Built once, before the variables change, so the getters must read the environment at each
  // call.
  DesktopLocaleInfo locale;
  for (const EnvironmentCase& c : cases) {
    SCOPED_TRACE(std::string(c.all ? c.all : "-") + " / " + (c.messages ? c.messages : "-") + " / " +
                 (c.lang ? c.lang : "-"));
    LocaleEnvironment environment(c.all, c.messages, c.lang);
    EXPECT_EQ(locale.getLanguage(), c.language);
    EXPECT_EQ(locale.getCountry(), c.country);
  }
}

TEST(DesktopLocaleInfoTest, OverrideWinsOverTheEnvironmentUntilCleared) {
  LocaleEnvironment environment("fr_FR.UTF-8", nullptr, nullptr);
  DesktopLocaleInfo locale;
  // The override is static, so it also affects the object created before it.
  DesktopLocaleInfo::SetOverride("ja-JP");
  EXPECT_EQ(locale.getLanguage(), "ja");
  EXPECT_EQ(locale.getCountry(), "JP");
  DesktopLocaleInfo::SetOverride("");
  EXPECT_EQ(locale.getLanguage(), "fr");
}

class FixedLocale : public ILocaleInfo {
 public:
  std::string getLanguage() override { return "ko"; }
  std::string getCountry() override { return "KR"; }
};

TEST(LocaleInfoTest, InstalledPlugInReplacesTheDesktopOne) {
  SetLocaleInfo(std::make_shared<FixedLocale>());
  EXPECT_EQ(GetLocaleInfo()->getCountry(), "KR");
  // Installing null brings the desktop implementation back, which the cast below confirms.
  SetLocaleInfo(nullptr);
  EXPECT_NE(dynamic_cast<DesktopLocaleInfo*>(GetLocaleInfo().get()), nullptr);
}

}  // namespace
}  // namespace kx::platform
