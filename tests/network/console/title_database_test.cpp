/*
 * Pins down the title table from two sides: first its rows, by order, count, versions and id
 * style, then the lookups by id, platform and version. Row order is part of the contract, since an
 * id that two platforms share is read from its first row. Expected answers are written out as
 * literals, so an edited table shows up here as a difference. Lookups that must fail are compared
 * by the text of their exception.
 */
#include "network/console/title_database.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "network/console/validation_error.h"

namespace kx {
namespace {

using ::testing::ElementsAre;
using C = ConsoleType;
using Compat = TitleDatabase::Compatibility;

// The id styles of the platform families.
bool AllOf(std::string_view text, bool (*ok)(char)) {
  // An empty text passes, so the callers that need a certain length check it themselves.
  for (char c : text)
    if (!ok(c)) return false;
  return true;
}
bool UpperHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }
bool LowerHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }
bool Digit(char c) { return c >= '0' && c <= '9'; }
bool Letter(char c) { return c >= 'A' && c <= 'Z'; }
bool NintendoStyle(std::string_view id, std::string_view prefix) {
  return id.size() == 16 && id.starts_with(prefix) && AllOf(id, UpperHex);
}
bool ProductCode(std::string_view id) {
  // The length has to be checked first, because substr(4) throws on a text shorter than four
  // characters. KXPA21001 splits into the letters KXPA and the digits 21001.
  return id.size() == 9 && AllOf(id.substr(0, 4), Letter) && AllOf(id.substr(4), Digit);
}
bool WiiUId(std::string_view id) { return NintendoStyle(id, "00050000"); }
bool NxId(std::string_view id) { return NintendoStyle(id, "0100"); }
bool XboxId(std::string_view id) { return id.size() == 8 && AllOf(id, UpperHex); }
bool StreamingId(std::string_view id) { return id.size() == 32 && AllOf(id, LowerHex); }
bool AnyId(std::string_view id) { return !id.empty(); }

TEST(TitleDatabaseTest, TableHasTheEditionListsShape) {
  const auto& titles = TitleDatabase::Titles();
  // Ends the test on a mismatch, since the rows are read by position below. The platform counts
  // add up to the same total: 10 + 10 + 29 + 4 + 15 + 2 + 1 + 3 = 74.
  ASSERT_EQ(titles.size(), 74u);

  struct Coverage {
    C type;
    size_t rows;
    std::set<int32_t> versions;
    bool (*idStyle)(std::string_view);
  };
  const Coverage coverage[] = {
      {C::WIIU, 10, {2016, 2017, 2018}, WiiUId},
      {C::NX, 10, {2017, 2018, 2020, 2021, 2022}, NxId},
      {C::PS4, 29, {2016, 2017, 2018, 2019, 2020, 2021, 2022}, ProductCode},
      {C::PS5, 4, {2021, 2022}, ProductCode},
      {C::X1, 15, {2016, 2017, 2018, 2019, 2020, 2021, 2022}, XboxId},
      {C::XScarlett, 2, {2021, 2022}, XboxId},
      {C::PC, 1, {2017}, AnyId},
      {C::GGP, 3, {2020, 2021, 2022}, StreamingId},
  };
  // Grouped by platform in this order, by version inside a platform.
  size_t row = 0;
  for (const Coverage& c : coverage) {
    SCOPED_TRACE(ConsoleTypeName(c.type));
    std::set<int32_t> versions;
    // Starts again for each platform, as versions may fall at a border: WIIU ends with 2018 and NX
    // begins with 2017.
    int32_t previous = 0;
    // `row` runs on across the platforms while `i` counts inside one, so WIIU covers rows 0 to 9,
    // NX 10 to 19 and PS4 20 to 48.
    for (size_t i = 0; i < c.rows; ++i, ++row) {
      const auto& title = titles.at(row);
      EXPECT_EQ(title.ConsoleType, c.type) << "row " << row;
      EXPECT_GE(title.Version, previous) << title.Id;
      previous = title.Version;
      versions.insert(title.Version);
      EXPECT_EQ(title.Phones, TitleDatabase::Phones::Android | TitleDatabase::Phones::Ios) << title.Id;
      EXPECT_TRUE(c.idStyle(title.Id)) << title.Id;
      EXPECT_FALSE(title.Sku.empty()) << title.Id;
    }
    // The order check above would let a missing or extra year through; comparing the sets catches
    // both, such as a 2019 row for NX.
    EXPECT_EQ(versions, c.versions);
  }

  std::map<std::string, int> seen;
  for (const auto& title : titles) ++seen[title.Id];
  int repeated = 0;
  for (const auto& [id, count] : seen) {
    if (count > 1) {
      ++repeated;
      EXPECT_EQ(count, 2) << id;
    }
  }
  // The one repeated id is 6B582101, which the lookup test below finds valid on both X1 and
  // XScarlett.
  EXPECT_EQ(repeated, 1);
}

TEST(TitleDatabaseTest, AvailableVersionsAndPlatforms) {
  // Versions come newest first, while platforms come in the order of the table.
  EXPECT_THAT(TitleDatabase::GetAllPlatformAvailableVersions(), ElementsAre(2022, 2021, 2020, 2019, 2018, 2017, 2016));
  EXPECT_THAT(TitleDatabase::GetPlatformAvailableFromVersion(2017), ElementsAre(C::WIIU, C::NX, C::PS4, C::X1, C::PC));
  EXPECT_THAT(TitleDatabase::GetPlatformAvailableFromVersion(2021),
              ElementsAre(C::NX, C::PS4, C::PS5, C::X1, C::XScarlett, C::GGP));
  EXPECT_THAT(TitleDatabase::GetPlatformAvailableFromVersion(2015), ElementsAre());
  EXPECT_THAT(TitleDatabase::GetPlatformAvailableVersions(C::NX), ElementsAre(2022, 2021, 2020, 2018, 2017));
  EXPECT_THAT(TitleDatabase::GetPlatformAvailableVersions(C::PS5), ElementsAre(2022, 2021));
  EXPECT_THAT(TitleDatabase::GetPlatformAvailableVersions(C::PC), ElementsAre(2017));
  // A value without rows gives an empty list instead of an error.
  EXPECT_THAT(TitleDatabase::GetPlatformAvailableVersions(static_cast<C>(9)), ElementsAre());
}

TEST(TitleDatabaseTest, LookupsByIdTakeTheFirstRow) {
  // fakeTitleId reads as PC, yet its version is 0, the same answer an empty id gets, while the
  // table's one PC row is of 2017.
  EXPECT_EQ(TitleDatabase::ExtractConsoleType("fakeTitleId"), C::PC);
  EXPECT_EQ(TitleDatabase::ExtractGameVersion("fakeTitleId"), 0);
  EXPECT_EQ(TitleDatabase::ExtractConsoleType("KXPJ19003"), C::PS4);
  EXPECT_EQ(TitleDatabase::ExtractGameVersion("KXPJ19003"), 2019);
  EXPECT_EQ(TitleDatabase::ExtractConsoleType("kxpj19003"), std::nullopt);
  EXPECT_EQ(TitleDatabase::ExtractGameVersion(""), 0);
  // The id both families share reads as the first row's (X1).
  EXPECT_EQ(TitleDatabase::ExtractConsoleType("6B582101"), C::X1);
  EXPECT_EQ(TitleDatabase::ExtractGameVersion("6B582101"), 2021);
  EXPECT_NO_THROW(TitleDatabase::ValidateTitleId(C::XScarlett, "6B582101"));
  EXPECT_NO_THROW(TitleDatabase::ValidateTitleId(C::X1, "6B582101"));

  EXPECT_THAT(TitleDatabase::GetPlatformTitleIDs(C::XScarlett), ElementsAre("6B582101", "6B5822C1"));
  auto ps4 = TitleDatabase::GetPlatformTitleIDs(C::PS4);
  // front() and back() below need a list that is not empty.
  ASSERT_EQ(ps4.size(), 29u);
  EXPECT_EQ(ps4.front(), "KXPA16001");
  EXPECT_EQ(ps4.back(), "KXPA22904");
}

TEST(TitleDatabaseTest, FailuresCarryTheirFixedTexts) {
  // Turns the outcome into a text, so a call that wrongly succeeds shows up as "no error" in the
  // comparison. Exceptions of other types are not caught here and fail the test.
  auto errorOf = [](const std::function<void()>& action) -> std::string {
    try {
      action();
    } catch (const ConsoleValidationError& e) {
      return e.what();
    }
    return "no error";
  };
  EXPECT_EQ(errorOf([] { TitleDatabase::ValidateTitleId(C::PS5, "KXPA21001"); }), "Invalid title id: KXPA21001 on PS5");
  EXPECT_EQ(errorOf([] { TitleDatabase::ValidateTitleId(C::XScarlett, "fakeTitleId"); }),
            "Invalid title id: fakeTitleId on XScarlett");
  EXPECT_EQ(errorOf([] { TitleDatabase::IsVersionCompatibleWithConsoleAndPhone(2016, C::PS5); }),
            "No title of version 2016 on PS5");
  EXPECT_EQ(errorOf([] { TitleDatabase::GetTitleIdStringFromConsoleAndVersion(C::NX, 2019); }),
            "No title of version 2019 on NX");
}

TEST(TitleDatabaseTest, CompatibilityAndTitleOfVersion) {
  for (C type : {C::X1, C::XScarlett, C::PS4, C::PS5, C::WIIU, C::NX, C::PC, C::GGP}) {
    // Every version a platform lists must be compatible and lead to an id of that same version.
    // For XScarlett and 2021 the id is 6B582101, whose version is read from the X1 row; the round
    // trip holds because that row is of 2021 too.
    for (int32_t version : TitleDatabase::GetPlatformAvailableVersions(type)) {
      EXPECT_EQ(TitleDatabase::IsVersionCompatibleWithConsoleAndPhone(version, type), Compat::Compatible);
      std::string id = TitleDatabase::GetTitleIdStringFromConsoleAndVersion(type, version);
      EXPECT_EQ(TitleDatabase::ExtractGameVersion(id), version) << id;
    }
  }
  EXPECT_EQ(TitleDatabase::GetTitleIdStringFromConsoleAndVersion(C::PS4, 2020), "KXPA20001");
  EXPECT_EQ(TitleDatabase::GetTitleIdStringFromConsoleAndVersion(C::XScarlett, 2021), "6B582101");
}

}  // namespace
}  // namespace kx
