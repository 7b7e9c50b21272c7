// The locale plug-in: the phone's language and country codes, as the
// online services (Accept-Language, session body) and the statistics send
// them, and as the language choice reads them for Chinese.
//
// Language codes are lower case ("pt"); Chinese carries its script so that
// simplified and traditional can be told apart ("zh-Hans", "zh-Hant").
// Country codes are upper case ("BR"), empty when the locale names none.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kx::platform {

class ILocaleInfo {
 public:
  virtual ~ILocaleInfo() = default;
  virtual std::string getLanguage() = 0;
  virtual std::string getCountry() = 0;
};

struct LocaleCodes {
  std::string language;  // "pt", "zh-Hant"
  std::string country;   // "BR", or empty
};

// Reads a POSIX locale name ("pt_BR.UTF-8", "sr_RS@latin") or a language
// tag ("pt-BR", "zh-Hant-TW"). "C", "POSIX" and empty text give en/US;
// text that is neither gives no value.
std::optional<LocaleCodes> ParseLocaleName(std::string_view name);

// The desktop plug-in. The locale comes from the override when one is set
// (the --lang option), else from the first non-empty of LC_ALL, LC_MESSAGES
// and LANG; an unreadable name gives en/US. Read anew at every call.
class DesktopLocaleInfo : public ILocaleInfo {
 public:
  std::string getLanguage() override;
  std::string getCountry() override;

  // Process-wide; an empty name removes the override.
  static void SetOverride(std::string localeName);
  static std::string Override();

 private:
  static LocaleCodes Current();
};

// The locale plug-in of this process: a DesktopLocaleInfo unless another
// was installed (tests, other platforms). Installing null restores it.
std::shared_ptr<ILocaleInfo> GetLocaleInfo();
void SetLocaleInfo(std::shared_ptr<ILocaleInfo> localeInfo);

}  // namespace kx::platform
