/*
 * Two independent lookups keyed by system language: the string table column and the locale code
 * for links. A language can have one without the other: Polish gives "pl-PL" but has no column.
 */
#include "localization/languages.h"

namespace kx {

using platform::SystemLanguage;

// Plain Chinese is not among the columns and gives -1, so a caller has to settle on Simplified or
// Traditional first.
int32_t LanguageColumn(SystemLanguage language) {
  for (int32_t i = 0; i < kLanguageCount; ++i)
    if (kTableLanguages[i] == language) return i;
  return -1;
}

// The views point at string literals, so they stay valid for the whole run.
std::string_view TwoLanguageCode(SystemLanguage language) {
  switch (language) {
    case SystemLanguage::Chinese:
    case SystemLanguage::ChineseSimplified:
    case SystemLanguage::ChineseTraditional: return "zh-CN";
    case SystemLanguage::Danish: return "da-DK";
    case SystemLanguage::Dutch: return "nl-NL";
    case SystemLanguage::Finnish: return "fi-FI";
    case SystemLanguage::French: return "fr-FR";
    case SystemLanguage::German: return "de-DE";
    case SystemLanguage::Italian: return "it-IT";
    case SystemLanguage::Japanese: return "ja-JP";
    case SystemLanguage::Korean: return "ko-KR";
    case SystemLanguage::Norwegian: return "nb-NO";
    case SystemLanguage::Polish: return "pl-PL";
    case SystemLanguage::Portuguese: return "pt-BR";
    case SystemLanguage::Russian: return "ru-RU";
    case SystemLanguage::Spanish: return "es-ES";
    case SystemLanguage::Swedish: return "sv-SE";
    default: return "en-US";
  }
}

}  // namespace kx
