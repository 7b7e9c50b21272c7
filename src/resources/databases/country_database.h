// The countries a player can pick, with their flag pictures (built into the
// app under "Flags/" + the ISO 3166 two-letter code). The maker's own entry
// stands in for an unknown country.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace kx {

struct CountryEntry {
  std::string Name;  // English
  std::string Code;  // ISO 3166 alpha-2 (the default entry: "CRV")
};

class CountryDatabase {
 public:
  // The maker's own entry, used when no country fits.
  static constexpr int32_t kDefaultCountryId = 9627;
  // An id of older games that means the default entry.
  static constexpr int32_t kLegacyDefaultCountryId = 8516;
  static constexpr const char* kFlagUriPrefix = "local://Flags/";

  static const std::map<int32_t, CountryEntry>& Countries();
  // "local://Flags/" + the code of the id's row, or "" for an id without one.
  static std::string GetFlagUri(int32_t countryId);
  // The id of the row with `code` (as written in the table: upper case), or
  // kDefaultCountryId.
  static int32_t FindCountryCode(std::string_view code);
};

}  // namespace kx
