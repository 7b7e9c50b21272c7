// The locale plug-in on the phone: static getLanguage() and getCountry() of
// the Java class com.corvana.kx.locale.LocaleInfo. A failed call gives an
// empty code (logged), which the language choice reads as "no language".
//
// Threading: any thread.
#pragma once

#include "platform/locale/locale_info.h"

namespace kx::platform::android {

inline constexpr char kLocaleInfoClass[] = "com.corvana.kx.locale.LocaleInfo";

class AndroidLocaleInfo final : public ILocaleInfo {
 public:
  std::string getLanguage() override;
  std::string getCountry() override;
};

}  // namespace kx::platform::android
