// The phone's language as the platform reports it: one value of a fixed
// 32-bit enumeration, derived from the locale plug-in's language code (which
// the --lang option replaces on the desktop, see DesktopLocaleInfo).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kx::platform {

enum class SystemLanguage : int32_t {
  Afrikaans = 0,
  Arabic = 1,
  Basque = 2,
  Belarusian = 3,
  Bulgarian = 4,
  Catalan = 5,
  Chinese = 6,
  Czech = 7,
  Danish = 8,
  Dutch = 9,
  English = 10,
  Estonian = 11,
  Faroese = 12,
  Finnish = 13,
  French = 14,
  German = 15,
  Greek = 16,
  Hebrew = 17,
  Hungarian = 18,
  Icelandic = 19,
  Indonesian = 20,
  Italian = 21,
  Japanese = 22,
  Korean = 23,
  Latvian = 24,
  Lithuanian = 25,
  Norwegian = 26,
  Polish = 27,
  Portuguese = 28,
  Romanian = 29,
  Russian = 30,
  SerboCroatian = 31,
  Slovak = 32,
  Slovenian = 33,
  Spanish = 34,
  Swedish = 35,
  Thai = 36,
  Turkish = 37,
  Ukrainian = 38,
  Vietnamese = 39,
  ChineseSimplified = 40,
  ChineseTraditional = 41,
  Unknown = 42,
};

// From a language code or locale name: "pt", "pt-BR", "pt_BR.UTF-8", "PL".
// Only the language part counts, old codes ("iw", "in") included. Every
// Chinese code gives the generic Chinese, as the phone's platform reports
// it: telling simplified from traditional is the localization's job.
// Anything else, empty text included, is Unknown.
SystemLanguage SystemLanguageFromCode(std::string code);

// The value's name: "French", "ChineseTraditional", "Unknown" for values
// outside the enumeration.
std::string_view SystemLanguageName(SystemLanguage language);

// The system language of this process, from the installed locale plug-in
// (GetLocaleInfo). A failure of the plug-in reaches the caller.
SystemLanguage CurrentSystemLanguage();

}  // namespace kx::platform
