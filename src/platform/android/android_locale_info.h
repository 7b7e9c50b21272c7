// The locale plug-in on the phone: static getLanguage() and getCountry() of
// the Java class com.corvana.kx.locale.LocaleInfo. A failed call gives an
// empty code (logged), which the language choice reads as "no language".
// The time zone is the Java VM's default zone, which follows the phone's
// setting.
//
// Threading: any thread.
#pragma once

#include <optional>
#include <string>

#include "platform/locale/locale_info.h"

namespace kx::platform::android {

inline constexpr char kLocaleInfoClass[] = "com.corvana.kx.locale.LocaleInfo";

class AndroidLocaleInfo final : public ILocaleInfo {
 public:
  std::string getLanguage() override;
  std::string getCountry() override;
};

// java.util.TimeZone.getDefault().getID(); none (logged) when it fails.
std::optional<std::string> AndroidTimeZoneId();

}  // namespace kx::platform::android
