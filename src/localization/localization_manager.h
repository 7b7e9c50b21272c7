// The localization manager: picks the display language when the app starts
// and fetches texts from the string table by id, with the fixed forms for
// missing texts. One per app, reached through LocalizationManager::Instance.
// While it lives, the JSON document writes numbers with the decimal
// separator of the phone's culture.
//
// Frame thread only (like every component), except the static
// TryGetLocalizedString, which reads Instance and so shares its rule.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "localization/custom_values.h"
#include "localization/languages.h"
#include "localization/string_database.h"
#include "platform/engine/component.h"
#include "platform/locale/locale_info.h"
#include "platform/locale/system_language.h"

namespace kx {

// Where the manager takes its table and language from; every member has a
// default that uses the app's own.
struct LocalizationSources {
  // Null: the built-in table, parsed at the first fetch.
  std::shared_ptr<const StringDatabase> database;
  // Null: the process's locale plug-in (platform::GetLocaleInfo()).
  std::shared_ptr<platform::ILocaleInfo> localeInfo;
  // None: the platform's system language (platform::CurrentSystemLanguage()).
  std::optional<platform::SystemLanguage> systemLanguage;
};

class LocalizationManager : public Component {
 public:
  // Set when the manager is created, cleared when it is destroyed.
  static inline LocalizationManager* Instance = nullptr;

  explicit LocalizationManager(LocalizationSources sources = {});
  ~LocalizationManager() override;

  // Shows every text with its id in front ("[7013] ..."); the debug settings
  // toggle it.
  bool IsDebugMode = false;
  // Column used for display, and the column of English.
  int32_t systemLanguageIndex = kEnglishLanguageIndex;
  int32_t englishLanguageIndex = kEnglishLanguageIndex;

  // The platform's system language as found at start-up, and the language
  // chosen from it (generic Chinese resolved to simplified or traditional).
  platform::SystemLanguage platformSystemLanguage() const { return platformLanguage_; }
  platform::SystemLanguage chosenLanguage() const { return chosenLanguage_; }

  // Id 0 gives the empty text; an id the table lacks "<MISSING_PHONE:id>";
  // a missing cell "<MISSING_PHONE:Language:id>" (also for a column outside
  // the table, named "Unknown"). Otherwise the cell with `customValues`
  // filled in (when given) and the markers removed, prefixed "[id] " in
  // debug mode.
  std::string FetchStringFromDatabase(int32_t locId, int32_t languageIndex,
                                      const CustomValues* customValues) const;
  std::string GetLocalizedString(int32_t locId, const CustomValues* customValues = nullptr) const;
  std::string GetLocalizedString(int32_t locId, const CustomValues& customValues) const {
    return GetLocalizedString(locId, &customValues);
  }
  std::string GetEnglishLocalizedString(int32_t locId) const;

  // The locale plug-in's language and country codes, asked at each call;
  // its failures reach the caller.
  std::string GetSystemLanguage() const;
  std::string GetSystemCountry() const;
  // "fr-FR", "pt-BR", ... for the platform's system language; "en-US" for
  // the languages without a code of their own.
  std::string GetTwoLanguageFromSystemLanguage() const;

  // For code that may run without the manager (the console link before the
  // scene exists, tools): the text of `locId` in the display language when
  // the manager exists; otherwise `fallbackEnglish`, with `customValues`
  // filled in and the markers removed as for a fetched text.
  static std::string TryGetLocalizedString(int32_t locId, std::string_view fallbackEnglish,
                                           const CustomValues* customValues = nullptr);

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  const StringDatabase& Database() const;
  platform::ILocaleInfo& Locale() const;
  void ChooseLanguage();

  LocalizationSources sources_;
  mutable std::shared_ptr<const StringDatabase> database_;
  platform::SystemLanguage platformLanguage_ = platform::SystemLanguage::English;
  platform::SystemLanguage chosenLanguage_ = platform::SystemLanguage::English;
};

}  // namespace kx
