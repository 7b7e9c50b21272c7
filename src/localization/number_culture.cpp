/*
 * Decides whether a culture writes decimals with a comma or a point: membership in a language list
 * selects the comma, then a short list of language and country pairs takes it back.
 */
#include "localization/number_culture.h"

#include <algorithm>
#include <array>

namespace kx {
namespace {

// Languages written with a decimal comma in most of their countries.
constexpr std::array<std::string_view, 45> kCommaLanguages = {
    "af", "az", "be", "bg", "bs", "ca", "cs", "da", "de", "el", "es", "et", "eu", "fi", "fo",
    "fr", "gl", "hr", "hu", "hy", "id", "in", "is", "it", "ka", "kk", "lt", "lv", "mk", "nb",
    "nl", "nn", "no", "pl", "pt", "ro", "ru", "sk", "sl", "sq", "sr", "sv", "tr", "uk", "vi"};

struct Exception {
  std::string_view language;
  std::string_view country;
};

// Countries where a comma language uses the point.
constexpr Exception kPointCountries[] = {
    {"de", "CH"}, {"de", "LI"}, {"it", "CH"}, {"es", "MX"}, {"es", "US"}, {"es", "PR"}, {"es", "DO"},
    {"es", "GT"}, {"es", "HN"}, {"es", "NI"}, {"es", "PA"}, {"es", "SV"}, {"es", "419"},
};

}  // namespace

char DecimalSeparatorFor(std::string_view language, std::string_view country) {
  // Drops a script or region, so "pt-BR" becomes "pt"; without a separator find_first_of gives
  // npos and the code stays whole.
  language = language.substr(0, language.find_first_of("-_"));
  if (std::find(kCommaLanguages.begin(), kCommaLanguages.end(), language) == kCommaLanguages.end()) return '.';
  // Both codes must match exactly, letter case included.
  for (const Exception& e : kPointCountries)
    if (e.language == language && e.country == country) return '.';
  return ',';
}

}  // namespace kx
