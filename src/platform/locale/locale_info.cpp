/*
 * Turns a locale name into language and country codes and keeps the process-wide plug-in that
 * hands them out. ParseLocaleName cuts the name into subtags and sorts them into language, script
 * and country by position, length and character class. DesktopLocaleInfo feeds it the override or
 * an environment variable, and both getters go through Current. The override and the installed
 * plug-in are separate function-local statics, each with its own mutex.
 */
#include "platform/locale/locale_info.h"

#include <cstdlib>
#include <mutex>
#include <vector>

namespace kx::platform {
namespace {

const LocaleCodes kDefaultCodes{"en", "US"};

// ASCII only, whatever the C library's current locale.
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool AllOf(std::string_view text, bool (*test)(char)) {
  if (text.empty()) return false;
  for (char c : text)
    if (!test(c)) return false;
  return true;
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// Empty pieces are kept and the end of the text counts as a separator, so there is at least one
// part and ParseLocaleName may read parts[0] unchecked. "en_" gives "en" and an empty part, which
// ParseLocaleName then refuses. The views point into the caller's text.
std::vector<std::string_view> SplitSubtags(std::string_view text) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '_' || text[i] == '-') {
      parts.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

// Regions whose written Chinese is the traditional script.
bool IsTraditionalChineseRegion(std::string_view country) {
  return country == "TW" || country == "HK" || country == "MO";
}

struct OverrideSetting {
  std::mutex mutex;
  std::string name;
};

OverrideSetting& OverrideState() {
  static OverrideSetting setting;
  return setting;
}

struct InstalledLocale {
  std::mutex mutex;
  std::shared_ptr<ILocaleInfo> localeInfo;
};

InstalledLocale& Installed() {
  static InstalledLocale installed;
  return installed;
}

}  // namespace

std::optional<LocaleCodes> ParseLocaleName(std::string_view name) {
  // "language_COUNTRY.codeset@modifier": the codeset and modifier say nothing here.
  name = name.substr(0, name.find_first_of(".@"));
  // The codeset is already cut off, so "C.UTF-8" arrives here as "C".
  if (name.empty() || name == "C" || name == "POSIX") return kDefaultCodes;

  std::vector<std::string_view> parts = SplitSubtags(name);
  if (parts[0].size() < 2 || parts[0].size() > 3 || !AllOf(parts[0], IsLetter)) return std::nullopt;
  std::string language = Lower(parts[0]);
  std::string script;
  std::string country;
  for (size_t i = 1; i < parts.size(); ++i) {
    std::string_view part = parts[i];
    // A script counts once, and only ahead of the country: "zh-Hant-TW" fills both, while a second
    // four-letter subtag with no country yet makes the whole name unreadable.
    if (script.empty() && country.empty() && part.size() == 4 && AllOf(part, IsLetter)) {
      script = Lower(part);
    } else if (country.empty() && ((part.size() == 2 && AllOf(part, IsLetter)) ||
                                   (part.size() == 3 && AllOf(part, IsDigit)))) {
      country = Upper(part);
    } else if (!country.empty()) {
      break;  // variants ("de-DE-1996") refine nothing we report
    } else {
      return std::nullopt;
    }
  }

  if (language == "zh") {
    // A script that is named beats the region: "zh-Hans-TW" stays simplified. Without one the
    // region decides, so "zh_HK" is traditional and plain "zh" simplified.
    bool traditional = script.empty() ? IsTraditionalChineseRegion(country) : script == "hant";
    language = traditional ? "zh-Hant" : "zh-Hans";
  }
  return LocaleCodes{language, country};
}

std::string DesktopLocaleInfo::getLanguage() { return Current().language; }
std::string DesktopLocaleInfo::getCountry() { return Current().country; }

void DesktopLocaleInfo::SetOverride(std::string localeName) {
  OverrideSetting& s = OverrideState();
  std::lock_guard lock(s.mutex);
  s.name = std::move(localeName);
}

std::string DesktopLocaleInfo::Override() {
  OverrideSetting& s = OverrideState();
  std::lock_guard lock(s.mutex);
  return s.name;
}

LocaleCodes DesktopLocaleInfo::Current() {
  // The first non-empty source decides alone, with no second try if it cannot be read. An empty
  // LC_ALL is passed over, but LC_ALL "C" gives en/US whatever LANG says.
  std::string name = Override();
  if (name.empty()) {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
      const char* value = std::getenv(variable);
      if (value && *value) {
        name = value;
        break;
      }
    }
  }
  return ParseLocaleName(name).value_or(kDefaultCodes);
}

std::shared_ptr<ILocaleInfo> GetLocaleInfo() {
  InstalledLocale& installed = Installed();
  std::lock_guard lock(installed.mutex);
  // Created under the lock, so that threads asking first at the same moment share one object.
  if (!installed.localeInfo) installed.localeInfo = std::make_shared<DesktopLocaleInfo>();
  return installed.localeInfo;
}

void SetLocaleInfo(std::shared_ptr<ILocaleInfo> localeInfo) {
  InstalledLocale& installed = Installed();
  std::lock_guard lock(installed.mutex);
  installed.localeInfo = std::move(localeInfo);
}

}  // namespace kx::platform
