// The carousel model built from the game's description: defaults of a
// sparse description, the action scroller's condition, the commands the
// phone fills in, and descriptions that are not what they should be.
#include <gtest/gtest.h>

#include "console_screens/older_games/carousel/console_carousel_model_builder.h"
#include "older_games_fixture.h"

namespace kx::test {
namespace {

// Feeds JSON literals to ConsoleCarouselModelBuilder::BuildModel and compares the rows, items and
// actions that come back with values worked out by hand, without showing a screen. The builder
// works on the parsed tree it is given and may write into it, so the test on commands keeps its
// tree and checks both the model and the description afterwards. Wrongly typed parts must turn
// into empty parts of the model, never into a missing model.
JSONPtr Parse(const char* text) { return JSON::Parse(text); }

TEST(CarouselModelBuilderTest, ItemFieldsAndTheirDefaults) {
  // The three items cover absent fields, every field set, and an explicit false with a negative
  // number. Bracketed markup at the start of a title is dropped, together with the space behind
  // it: "[icon:X] Full" becomes "Full".
  JSONPtr carousel = Parse(R"({"rows":[{"title":"[C:#FF0000]Hits","items":[
      {"title":"Bare"},
      {"title":"[icon:X] Full","image":"local://c","isEnabled":true,"isLocked":2.9,"unlimited":3,
       "stars":6.7,"new":true,"favorite":true},
      {"isEnabled":false,"isLocked":-1.5}
  ]}],"localizedTexts":{"free":"Gratis","new":"Neu","count":3}})");
  auto model = ConsoleCarouselModelBuilder::BuildModel(carousel);
  ASSERT_EQ(model->Rows.size(), 1u);
  EXPECT_EQ(model->Rows[0]->Title, "Hits");
  const auto& items = model->Rows[0]->Items;
  ASSERT_EQ(items.size(), 3u);

  // An item that does not say it is enabled is disabled.
  EXPECT_FALSE(items[0]->IsEnabled);
  EXPECT_EQ(items[0]->LockStatus, LockType::None);
  EXPECT_EQ(items[0]->UnlimitedStatus, UnlimitedType::None);
  EXPECT_EQ(items[0]->Stars, 0);
  EXPECT_FALSE(items[0]->New);
  EXPECT_FALSE(items[0]->Favorite);
  EXPECT_TRUE(items[0]->Actions.empty());

  EXPECT_EQ(items[1]->Title, "Full");
  EXPECT_EQ(items[1]->ImageURI, "local://c");
  EXPECT_TRUE(items[1]->IsEnabled);
  EXPECT_EQ(items[1]->LockStatus, LockType::Corvana);  // 2.9 truncated
  EXPECT_EQ(items[1]->UnlimitedStatus, UnlimitedType::UnlimitedFree);
  // Fractions are cut off, not rounded: 6.7 stars give 6, where rounding would give 7.
  EXPECT_EQ(items[1]->Stars, 6);
  EXPECT_TRUE(items[1]->New);
  EXPECT_TRUE(items[1]->Favorite);

  // Compared as a plain number: -1.5 becomes -1, where rounding down would give -2.
  EXPECT_EQ(static_cast<int>(items[2]->LockStatus), -1);  // toward zero

  EXPECT_EQ(model->LocalizedText("free"), "Gratis");
  EXPECT_EQ(model->LocalizedText("new"), "Neu");
  // A number among the texts is handed out as its text, and an unknown key gives an empty string
  // instead of failing.
  EXPECT_EQ(model->LocalizedText("count"), "3");
  EXPECT_EQ(model->LocalizedText("missing"), "");
}

TEST(CarouselModelBuilderTest, EnabledAndVisibleActions) {
  struct Case {
    const char* description;
    bool enabled;
    bool visibleActions;
  };
  // A carousel that says nothing about isEnabled is enabled, the opposite of an item's default.
  // Actions count as visible only if the flag is set and at least one action has a title left once
  // markup is removed, so "[C:1]" counts as untitled.
  const Case cases[] = {
      {R"({"rows":[]})", true, false},
      {R"({"isEnabled":false,"rows":[]})", false, false},
      {R"({"isEnabled":true,"hasVisibleActions":true,"rows":[{"items":[{"actions":[{"title":"Play","command":""}]}]}]})",
       true, true},
      // A flag without a titled action, and titles without the flag.
      {R"({"hasVisibleActions":true,"rows":[{"items":[{"actions":[{"title":"","command":""},{"title":"[C:1]"}]}]}]})",
       true, false},
      {R"({"rows":[{"items":[{"actions":[{"title":"Play"}]}]}]})", true, false},
      // A row without items does not hide the titles of the others.
      {R"({"hasVisibleActions":true,"rows":[{"title":"empty"},{"items":[{"actions":[{"title":"Go"}]}]}]})", true,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    auto model = ConsoleCarouselModelBuilder::BuildModel(Parse(c.description));
    EXPECT_EQ(model->IsEnabled, c.enabled);
    EXPECT_EQ(model->HasVisibleActions, c.visibleActions);
  }
}

TEST(CarouselModelBuilderTest, EmptyCommandsValidateTheirOwnPosition) {
  // The blank command sits in row 1, item 3, behind an empty row and three empty items, so that a
  // swapped or forgotten index shows up in the result.
  JSONPtr carousel = Parse(R"({"rows":[{"items":[]},{"items":[{},{},{},{"actions":[
      {"title":"Blank","command":""},
      {"title":"None"},
      {"title":"Own","command":"{\"root\":{\"__class\":\"KX_Own\"}}"},
      {"title":"Broken","command":"{not json"}
  ]}]}]})");
  auto model = ConsoleCarouselModelBuilder::BuildModel(carousel);
  const auto& actions = model->Rows[1]->Items[3]->Actions;
  ASSERT_EQ(actions.size(), 4u);

  EXPECT_EQ(RootClass(actions[0]->UserData()), "ValidateAction_PhoneCommandData");
  EXPECT_EQ(RootInt(actions[0]->UserData(), "rowIndex"), 1);
  EXPECT_EQ(RootInt(actions[0]->UserData(), "itemIndex"), 3);
  EXPECT_EQ(RootInt(actions[0]->UserData(), "actionIndex"), 0);
  // Only a command that is present but empty is filled in. A missing field, like a text that does
  // not parse, leaves the action without user data.
  EXPECT_EQ(actions[1]->UserData(), nullptr);
  EXPECT_EQ(RootClass(actions[2]->UserData()), "KX_Own");
  EXPECT_EQ(actions[3]->UserData(), nullptr);

  // The description itself now carries the filled command, and only that.
  JSONPtr described = carousel->GetField("rows")->Elements()[1]->GetField("items")->Elements()[3]->GetField("actions");
  // BuildModel wrote the generated command into the caller's own tree as a string, while the
  // action without a command field did not gain one.
  EXPECT_FALSE(described->Elements()[0]->GetFieldAsString("command").empty());
  EXPECT_FALSE(described->Elements()[1]->HasField("command"));
}

TEST(CarouselModelBuilderTest, MalformedDescriptionsGiveEmptyParts) {
  const char* descriptions[] = {
      "null",
      R"("a carousel")",
      R"({"rows":{"title":"not a list"}})",
      R"({"rows":[3,"row",null,{"items":"none"},{"items":[7,{"actions":{"a":1}},{"actions":[5,"x"]}]}]})",
      R"({"localizedTexts":[1,2]})",
  };
  for (const char* d : descriptions) {
    SCOPED_TRACE(d);
    JSONPtr json = JSON::TryParse(d);
    auto model = ConsoleCarouselModelBuilder::BuildModel(json);
    // Even a JSON null must give a model, so that the loops below can walk it without a check.
    ASSERT_NE(model, nullptr);
    EXPECT_TRUE(model->LocalizedStrings.empty());
    for (const auto& row : model->Rows) {
      for (const auto& item : row->Items) {
        for (const auto& action : item->Actions) EXPECT_EQ(action->UserData(), nullptr);
      }
    }
  }
  // Entries of the wrong type keep their place as empty rows, items or actions, so positions in
  // the model still match the description: five entries in "rows" give five rows, and 7 becomes
  // the first of row 4's three items.
  auto model = ConsoleCarouselModelBuilder::BuildModel(JSON::Parse(descriptions[3]));
  ASSERT_EQ(model->Rows.size(), 5u);
  EXPECT_TRUE(model->Rows[3]->Items.empty());
  ASSERT_EQ(model->Rows[4]->Items.size(), 3u);
  EXPECT_EQ(model->Rows[4]->Items[2]->Actions.size(), 2u);
}

}  // namespace
}  // namespace kx::test
