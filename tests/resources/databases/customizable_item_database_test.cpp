/*
 * Loads small JSON documents into the customizable item database and checks the resulting rows,
 * their order, the log lines and the lookups by type. Setup reads avatars before skins and appends
 * to what the database already holds, so several tests call it more than once on one object. The
 * return value tells whether the load ran through, not whether rows were added.
 */
#include "resources/databases/customizable_item_database.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/log/log.h"

namespace kx {
namespace {

using LightJSON::JSON;
using Type = CustomizableItemType;
using Status = CustomizableItemStatus;

// Keeps the order of the rows, so comparing the result checks load order as well as content.
std::vector<int32_t> Ids(const std::vector<CustomizableItem>& items) {
  std::vector<int32_t> ids;
  for (const auto& item : items) ids.push_back(item.CustomizableItemID);
  return ids;
}


TEST(CustomizableItemDatabase, AvatarsLoadBeforeSkinsWithTruncatedNumbers) {
  CustomizableItemDatabase db;
  // A key given twice in one object is refused by the parser; the
  // duplicate case below is built by hand.
  ASSERT_TRUE(db.Setup(JSON::TryParse(R"({
    "skins": {"1": {"status": 3, "kxVersion": 2024, "unlockType": 0, "url": "skins/1.png", "glintPrice": 50}},
    "avatars": {"10": {"status": 1, "kxVersion": 2024, "unlockType": 2, "url": "a/10.png", "glintPrice": -120.9},
                "11": {"status": 2.7}}
  })")));
  ASSERT_EQ(db.Database.size(), 3u);
  // Rows follow the avatars-then-skins order although the document lists skins first. Fractions
  // are cut toward zero: -120.9 becomes -120, and status 2.7 becomes 2, which is Hidden. Fields
  // that are absent end up as 0 or an empty string.
  EXPECT_EQ(db.Database[0], (CustomizableItem{10, Type::Avatar, Status::Locked, 2024, 2, "a/10.png", -120}));
  EXPECT_EQ(db.Database[1], (CustomizableItem{11, Type::Avatar, Status::Hidden, 0, 0, "", 0}));
  EXPECT_EQ(db.Database[2], (CustomizableItem{1, Type::Skin, Status::Unlocked, 2024, 0, "skins/1.png", 50}));
}

TEST(CustomizableItemDatabase, ASecondItemWithTheSameIdIsLoggedAndSkipped) {
  auto avatars = JSON::Object();
  avatars->Children().append_new("7", JSON::Parse(R"({"url": "first.png"})"));
  // "07" and "7" are different keys but the same number, which is how two avatars come to share id
  // 7. The first one stays.
  avatars->Children().append_new("07", JSON::Parse(R"({"url": "second.png"})"));
  auto skins = JSON::Object();
  skins->Children().append_new("7", JSON::Parse(R"({"url": "skin.png"})"));
  auto document = JSON::Object();
  document->SetField("avatars", avatars);
  document->SetField("skins", skins);

  CustomizableItemDatabase db;
  log::LogCapture capture;
  ASSERT_TRUE(db.Setup(document));
  ASSERT_EQ(db.Database.size(), 2u);  // the same id in another type is fine
  EXPECT_EQ(db.getImageURI(Type::Avatar, 7), "first.png");
  EXPECT_EQ(db.getImageURI(Type::Skin, 7), "skin.png");
  EXPECT_TRUE(capture.Has(log::Level::Error, "CustomizableItemDatabase: duplicate Avatar id 7, skipped"));

  // Loading the same document again adds nothing.
  ASSERT_TRUE(db.Setup(document));
  // Rows from the first load are kept and every item of the second is a duplicate of one of them,
  // so the size does not grow.
  EXPECT_EQ(db.Database.size(), 2u);
}

TEST(CustomizableItemDatabase, AnIdThatIsNotADecimalIntegerStopsTheLoad) {
  // Each key sits between two good ones. "99999999999" consists of digits only but exceeds the
  // int32_t maximum of 2147483647.
  for (const char* bad : {"abc", "12x", "", "0x1F", "1.5", "99999999999", "+"}) {
    auto avatars = JSON::Object();
    avatars->Children().append_new("1", JSON::Object());
    avatars->Children().append_new(bad, JSON::Object());
    avatars->Children().append_new("3", JSON::Object());
    auto document = JSON::Object();
    document->SetField("avatars", avatars);
    document->SetField("skins", JSON::Parse(R"({"4": {}})"));
    CustomizableItemDatabase db;
    log::LogCapture capture;
    EXPECT_FALSE(db.Setup(document)) << bad;
    // The load stops at the bad key without undoing earlier work: 1 remains, while 3 and the skin
    // 4 are never reached.
    EXPECT_EQ(Ids(db.Database), std::vector<int32_t>{1}) << bad;
    EXPECT_TRUE(capture.Contains("is not a decimal integer")) << bad;
  }
  // Blanks around and a sign are part of a decimal integer.
  CustomizableItemDatabase db;
  EXPECT_TRUE(db.Setup(JSON::Parse(R"({"avatars": {" 5 ": {}, "-6": {}, "+7": {}}})")));
  EXPECT_EQ(Ids(db.Database), (std::vector<int32_t>{5, -6, 7}));
}

TEST(CustomizableItemDatabase, OddDocumentsLoadWhatTheyCanWithoutCrashing) {
  CustomizableItemDatabase db;
  // A null document counts as nothing to load and succeeds, whereas an array at the top level
  // fails. Neither adds a row, so the third call starts from an empty database.
  EXPECT_TRUE(db.Setup(nullptr));
  EXPECT_FALSE(db.Setup(JSON::Parse("[1]")));
  EXPECT_TRUE(db.Setup(JSON::Parse(R"({"avatars": [1, 2], "skins": {"3": "text", "4": null}})")));
  // The avatars array is passed over without failing the load. Skins whose values are not objects
  // still get rows, filled with defaults.
  EXPECT_EQ(Ids(db.Database), (std::vector<int32_t>{3, 4}));
  EXPECT_EQ(db.Database[0].ImageURI, "");
}

TEST(CustomizableItemDatabase, QueriesMatchTypeUnlockTypeAndVersion) {
  CustomizableItemDatabase db;
  ASSERT_TRUE(db.Setup(JSON::Parse(R"({
    "avatars": {"1": {"kxVersion": 2024, "unlockType": 2}, "2": {"kxVersion": 2023, "unlockType": 2},
                "3": {"kxVersion": 2024, "unlockType": 1}},
    "skins": {"4": {"kxVersion": 2024, "unlockType": 2}}
  })")));
  // A version of -1 matches every version, so avatars of unlock type 2 give {1, 2} with it but
  // only {1} with 2024. No match gives an empty list.
  struct Case {
    Type type;
    int32_t unlockType;
    int32_t version;
    std::vector<int32_t> ids;
  } cases[] = {
      {Type::Avatar, 2, 2024, {1}},
      {Type::Avatar, 2, -1, {1, 2}},
      {Type::Avatar, 1, -1, {3}},
      {Type::Avatar, 7, -1, {}},
      {Type::Skin, 2, -1, {4}},
      {Type::Skin, 2, 2023, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Ids(db.queryDatabase(c.type, c.unlockType, c.version)), c.ids)
        << static_cast<int>(c.type) << " " << c.unlockType << " " << c.version;
  }
}

TEST(CustomizableItemDatabase, AnUnknownItemHasItsTypesDefaultImage) {
  CustomizableItemDatabase db;
  EXPECT_EQ(db.getImageURI(Type::Avatar, 42), "local://DancerProfile/avatar_loading");
  // Skins have no default picture, so an unknown one gives an empty string.
  EXPECT_EQ(db.getImageURI(Type::Skin, 42), "");
}

}  // namespace
}  // namespace kx
