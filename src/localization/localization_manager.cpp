/*
 * Picks one column of the string table from the system language and then serves texts from it by
 * numeric id. Awake publishes the manager as the shared instance and chooses the column, which the
 * later lookups read. The choice also sets the JSON document's decimal separator, which is shared
 * state, so OnDestroy puts it back.
 */
#include "localization/localization_manager.h"

#include <utility>

#include "json/json.h"
#include "localization/number_culture.h"
#include "localization/string_processor.h"
#include "platform/log/log.h"

namespace kx {

using platform::SystemLanguage;

// The database is taken from the member, as the parameter has been moved from by then; this needs
// sources_ declared before database_.
LocalizationManager::LocalizationManager(LocalizationSources sources)
    : sources_(std::move(sources)), database_(sources_.database) {}

LocalizationManager::~LocalizationManager() { OnDestroy(); }

void LocalizationManager::Awake() {
  if (Instance && Instance != this)
    log::Warning("[LocalizationManager] Awake - a second manager replaces the first one as the instance");
  Instance = this;
  ChooseLanguage();
}

// A manager that was replaced, or already destroyed once, returns early and so leaves the current
// instance and its separator alone.
void LocalizationManager::OnDestroy() {
  if (Instance != this) return;
  Instance = nullptr;
  LightJSON::JSON::SetDecimalSeparator('.');
}

// English is set first as the fallback: for Polish LanguageColumn gives -1 and the index stays at
// 6.
void LocalizationManager::ChooseLanguage() {
  englishLanguageIndex = LanguageColumn(SystemLanguage::English);
  systemLanguageIndex = englishLanguageIndex;

  // An explicitly given language wins, then the code from a given locale source, then the
  // platform's own answer.
  platformLanguage_ = sources_.systemLanguage ? *sources_.systemLanguage
                      : sources_.localeInfo  ? platform::SystemLanguageFromCode(sources_.localeInfo->getLanguage())
                                             : platform::CurrentSystemLanguage();
  chosenLanguage_ = platformLanguage_;
  // Plain Chinese has no column, so the last letter of the language code decides: "zh-Hant" ends
  // in T and gives Traditional, while "zh" or an empty code gives Simplified.
  if (chosenLanguage_ == SystemLanguage::Chinese) {
    std::string code = Locale().getLanguage();
    for (char& c : code)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    chosenLanguage_ = !code.empty() && code.back() == 'T' ? SystemLanguage::ChineseTraditional
                                                          : SystemLanguage::ChineseSimplified;
  }
  const int32_t column = LanguageColumn(chosenLanguage_);
  if (column >= 0) systemLanguageIndex = column;

  // Numbers the JSON document writes as text follow the phone's culture.
  platform::ILocaleInfo& locale = Locale();
  LightJSON::JSON::SetDecimalSeparator(DecimalSeparatorFor(locale.getLanguage(), locale.getCountry()));
  log::Info("[LocalizationManager] Awake - system language " +
            std::string(platform::SystemLanguageName(platformLanguage_)) + ", showing column " +
            std::to_string(systemLanguageIndex));
}

const StringDatabase& LocalizationManager::Database() const {
  // Filled on first use when no database was given. The built-in one is not owned here, hence the
  // deleter that does nothing.
  if (!database_) database_ = std::shared_ptr<const StringDatabase>(&StringDatabase::BuiltIn(), [](const StringDatabase*) {});
  return *database_;
}

platform::ILocaleInfo& LocalizationManager::Locale() const {
  if (sources_.localeInfo) return *sources_.localeInfo;
  return *platform::GetLocaleInfo();
}

// Id 0 gives an empty text. Failures come back as visible text: an unknown id 42 gives
// "<MISSING_PHONE:42>", and a known one with a column out of range "<MISSING_PHONE:Unknown:42>".
std::string LocalizationManager::FetchStringFromDatabase(int32_t locId, int32_t languageIndex,
                                                         const CustomValues* customValues) const {
  if (locId == 0) return {};
  const StringDatabase::Cells* cells = Database().Find(locId);
  if (!cells) return "<MISSING_PHONE:" + std::to_string(locId) + ">";

  const bool inTable = languageIndex >= 0 && languageIndex < kLanguageCount;
  if (!inTable || !(*cells)[languageIndex]) {
    const std::string_view name = inTable ? platform::SystemLanguageName(kTableLanguages[languageIndex]) : "Unknown";
    return "<MISSING_PHONE:" + std::string(name) + ":" + std::to_string(locId) + ">";
  }

  const std::string& cell = *(*cells)[languageIndex];
  // Values go in before markers are removed, so markers inside a value are processed too.
  std::string text = StringProcessor::removeMarkers(
      customValues ? StringProcessor::formatCustomizableString(cell, *customValues) : cell);
  if (IsDebugMode) return "[" + std::to_string(locId) + "] " + text;
  return text;
}

std::string LocalizationManager::GetLocalizedString(int32_t locId, const CustomValues* customValues) const {
  return FetchStringFromDatabase(locId, systemLanguageIndex, customValues);
}

std::string LocalizationManager::GetEnglishLocalizedString(int32_t locId) const {
  return FetchStringFromDatabase(locId, englishLanguageIndex, nullptr);
}

std::string LocalizationManager::GetSystemLanguage() const { return Locale().getLanguage(); }

std::string LocalizationManager::GetSystemCountry() const { return Locale().getCountry(); }

// Uses the language as the platform reported it, not the column shown: a Polish phone reads
// English texts but still gets "pl-PL".
std::string LocalizationManager::GetTwoLanguageFromSystemLanguage() const {
  return std::string(TwoLanguageCode(platformLanguage_));
}

// The fallback counts only while there is no instance; with one, a missing id gives the
// "<MISSING_PHONE" text instead.
std::string LocalizationManager::TryGetLocalizedString(int32_t locId, std::string_view fallbackEnglish,
                                                       const CustomValues* customValues) {
  if (Instance) return Instance->GetLocalizedString(locId, customValues);
  return StringProcessor::removeMarkers(customValues ? StringProcessor::formatCustomizableString(fallbackEnglish, *customValues)
                                                     : std::string(fallbackEnglish));
}

}  // namespace kx
