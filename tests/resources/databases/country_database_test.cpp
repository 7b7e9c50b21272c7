/*
 * Pins the country table: its size, its unique codes, a few known rows, the lookups from id to
 * flag and from code to id, and the flag picture each row needs in the build tree. Adding or
 * removing a row means changing the expected size and supplying a picture.
 */
#include "resources/databases/country_database.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "testing/build_paths.h"

namespace kx {
namespace {

TEST(CountryDatabase, HoldsTheTableWithOneRowPerCodeAndTheDefaultEntry) {
  const auto& countries = CountryDatabase::Countries();
  EXPECT_EQ(countries.size(), 137u);
  std::set<std::string> codes;
  for (const auto& [id, entry] : countries) {
    // `insert().second` is false for a code already seen, so a repeated code fails here and is
    // named.
    EXPECT_TRUE(codes.insert(entry.Code).second) << entry.Code;
    EXPECT_FALSE(entry.Name.empty()) << id;
  }
  ASSERT_EQ(countries.count(9627), 1u);
  EXPECT_EQ(countries.at(9627).Name, "Corvana");
  EXPECT_EQ(countries.at(9627).Code, "CRV");
  EXPECT_EQ(countries.at(8758).Code, "GB");
  EXPECT_EQ(countries.at(11865).Code, "UA");
  // This id has no row, yet GetFlagUri below still answers it with the default entry's flag.
  EXPECT_EQ(countries.count(8516), 0u);
}

TEST(CountryDatabase, FlagUris) {
  struct Case {
    int32_t id;
    const char* uri;
  } cases[] = {
      {8399, "local://Flags/FR"}, {8521, "local://Flags/US"}, {9627, "local://Flags/CRV"},
      {8516, "local://Flags/CRV"},  // the old default id
      {8444, ""},                   // a gap in the table
      {0, ""},
      {-1, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(CountryDatabase::GetFlagUri(c.id), c.uri) << c.id;
}

TEST(CountryDatabase, CountryCodes) {
  EXPECT_EQ(CountryDatabase::FindCountryCode("FR"), 8399);
  EXPECT_EQ(CountryDatabase::FindCountryCode("CH"), 8829);
  // Unknown and empty codes give the default id, the same answer as "CRV" itself, so callers
  // cannot tell a miss from a match.
  EXPECT_EQ(CountryDatabase::FindCountryCode("ZZ"), 9627);
  EXPECT_EQ(CountryDatabase::FindCountryCode(""), 9627);
  EXPECT_EQ(CountryDatabase::FindCountryCode("CRV"), 9627);
}

TEST(CountryDatabase, EveryRowHasItsFlagPicture) {
  const std::filesystem::path flags = std::filesystem::path(kx::testing::BinaryDir()) / "assets" / "images" / "Flags";
  for (const auto& [id, entry] : CountryDatabase::Countries()) {
    const std::string uri = CountryDatabase::GetFlagUri(id);
    ASSERT_TRUE(uri.starts_with("local://Flags/"));
    EXPECT_TRUE(std::filesystem::is_regular_file(flags / (entry.Code + ".png"))) << entry.Code;
  }
}

}  // namespace
}  // namespace kx
