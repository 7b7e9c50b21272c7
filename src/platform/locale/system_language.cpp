/*
 * Maps a language code to a SystemLanguage value and that value to its name. A code is lowered,
 * cut at its first separator and looked up in kCodes, while names come from kNames by index.
 * CurrentSystemLanguage runs the installed locale plug-in's language code through the same lookup.
 * The tables are constant, so the lookups share no mutable state.
 */
#include "platform/locale/system_language.h"

#include <algorithm>
#include <array>

#include "platform/locale/locale_info.h"

namespace kx::platform {
namespace {

// Indexed by the numeric value of SystemLanguage, so the order must follow the enumeration: French
// is 14 and kNames[14] is "French". Leaving a name out still compiles, but shifts those after it
// and leaves an empty one at the end.
constexpr std::array<std::string_view, 43> kNames = {
    "Afrikaans", "Arabic",     "Basque",     "Belarusian", "Bulgarian",     "Catalan",           "Chinese",
    "Czech",     "Danish",     "Dutch",      "English",    "Estonian",      "Faroese",           "Finnish",
    "French",    "German",     "Greek",      "Hebrew",     "Hungarian",     "Icelandic",         "Indonesian",
    "Italian",   "Japanese",   "Korean",     "Latvian",    "Lithuanian",    "Norwegian",         "Polish",
    "Portuguese", "Romanian",  "Russian",    "SerboCroatian", "Slovak",     "Slovenian",         "Spanish",
    "Swedish",   "Thai",       "Turkish",    "Ukrainian",  "Vietnamese",    "ChineseSimplified", "ChineseTraditional",
    "Unknown"};

struct CodeEntry {
  std::string_view code;
  SystemLanguage language;
};

// Several codes may share a value: "no", "nb" and "nn" are all Norwegian. Codes must be lower case
// and without separators, since the text they are compared with has been lowered and cut.
constexpr CodeEntry kCodes[] = {
    {"af", SystemLanguage::Afrikaans},  {"ar", SystemLanguage::Arabic},      {"eu", SystemLanguage::Basque},
    {"be", SystemLanguage::Belarusian}, {"bg", SystemLanguage::Bulgarian},   {"ca", SystemLanguage::Catalan},
    {"zh", SystemLanguage::Chinese},    {"cs", SystemLanguage::Czech},       {"da", SystemLanguage::Danish},
    {"nl", SystemLanguage::Dutch},      {"en", SystemLanguage::English},     {"et", SystemLanguage::Estonian},
    {"fo", SystemLanguage::Faroese},    {"fi", SystemLanguage::Finnish},     {"fr", SystemLanguage::French},
    {"de", SystemLanguage::German},     {"el", SystemLanguage::Greek},       {"he", SystemLanguage::Hebrew},
    {"iw", SystemLanguage::Hebrew},     {"hu", SystemLanguage::Hungarian},   {"is", SystemLanguage::Icelandic},
    {"id", SystemLanguage::Indonesian}, {"in", SystemLanguage::Indonesian},  {"it", SystemLanguage::Italian},
    {"ja", SystemLanguage::Japanese},   {"ko", SystemLanguage::Korean},      {"lv", SystemLanguage::Latvian},
    {"lt", SystemLanguage::Lithuanian}, {"no", SystemLanguage::Norwegian},   {"nb", SystemLanguage::Norwegian},
    {"nn", SystemLanguage::Norwegian},  {"pl", SystemLanguage::Polish},      {"pt", SystemLanguage::Portuguese},
    {"ro", SystemLanguage::Romanian},   {"ru", SystemLanguage::Russian},     {"sh", SystemLanguage::SerboCroatian},
    {"sr", SystemLanguage::SerboCroatian}, {"hr", SystemLanguage::SerboCroatian}, {"bs", SystemLanguage::SerboCroatian},
    {"sk", SystemLanguage::Slovak},     {"sl", SystemLanguage::Slovenian},   {"es", SystemLanguage::Spanish},
    {"sv", SystemLanguage::Swedish},    {"th", SystemLanguage::Thai},        {"tr", SystemLanguage::Turkish},
    {"uk", SystemLanguage::Ukrainian},  {"vi", SystemLanguage::Vietnamese},
};

bool IsSeparator(char c) { return c == '-' || c == '_' || c == '.' || c == '@'; }

}  // namespace

SystemLanguage SystemLanguageFromCode(std::string code) {
  for (char& c : code)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');  // ASCII, whatever the C locale
  const std::string_view text = code;
  // Without a separator find_if returns the end, and the whole text is the language. "zh-Hant" is
  // cut at index 2 to "zh" and so gives Chinese.
  const size_t cut = std::find_if(text.begin(), text.end(), IsSeparator) - text.begin();
  const std::string_view language = text.substr(0, cut);
  // The whole code must match, not a prefix: "fil" does not find "fi". An empty language, as from
  // "_US", matches no entry.
  for (const CodeEntry& entry : kCodes)
    if (entry.code == language) return entry.language;
  return SystemLanguage::Unknown;
}

std::string_view SystemLanguageName(SystemLanguage language) {
  const auto index = static_cast<int32_t>(language);
  // An enum class variable can hold any int32_t through a cast, so both ends are checked before
  // indexing.
  if (index < 0 || index >= static_cast<int32_t>(kNames.size())) return "Unknown";
  return kNames[index];
}

SystemLanguage CurrentSystemLanguage() { return SystemLanguageFromCode(GetLocaleInfo()->getLanguage()); }

}  // namespace kx::platform
