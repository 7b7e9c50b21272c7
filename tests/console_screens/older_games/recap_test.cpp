// Recaps added to an older game's screen: which kind the game's recapType
// picks, the values each kind shows and how, and setups without a recap.
#include <gtest/gtest.h>

#include "console_screens/older_games/older_game_screen_builder.h"
#include "console_screens/older_games/recaps/recap_builder.h"
#include "localization/localization_manager.h"
#include "localization/string_processor.h"
#include "older_games_fixture.h"
#include "platform/ui/widgets/text.h"
#include "ui/screen_builders.h"

namespace kx::test {
namespace {

// Feeds recapSetup descriptions to the older games' screen builder and judges the result by the
// names and texts of the elements that appear. Recap() starts from the empty screen template, adds
// the recap, shows the screen for two frames and returns its root, from which Count() and TextOf()
// search. Screens made earlier in a test stay on the canvas unless destroyed, so the searches
// start at the returned root and not at the canvas.
class RecapTest : public OlderGamesFixture {
 protected:
  // The screen an older game's setup with this recapSetup gets.
  Element* Recap(const std::string& recapSetup) {
    UiScreen* s = TemplateScreenBuilder::Instantiate("screen_empty");
    builder.AddRecapSetup(s, SetupWith("recapSetup", JSON::Parse(recapSetup)));
    Show(s, 2);
    return s->element();
  }
  // Counts the root as well as everything below it. An element under a hidden parent does not
  // count, which tells a part that is shown from one that is merely present.
  static int Count(Element* root, const std::string& name) {
    int n = 0;
    if (root->name() == name && root->ActiveInHierarchy()) ++n;
    for (Element* c : root->children()) n += Count(c, name);
    return n;
  }
  static std::string TextOf(Element* root, std::string_view name) {
    Element* e = root->FindDeep(name);
    auto* t = e ? e->GetComponent<ui::Text>() : nullptr;
    return t ? t->text() : "<none>";
  }

  OlderGameScreenBuilder builder;
};

TEST_F(RecapTest, StarsAndTheirGrades) {
  struct Case {
    int stars;
    const char* icon;
    int icons;
    const char* title;
  };
  // Up to five, each star is one icon. Six turns all five into superstars, seven and above into
  // megastars, and zero or a negative number shows none.
  const Case cases[] = {
      {4, "Star", 4, nullptr},          {5, "Star", 5, nullptr},
      {6, "Superstar", 5, "SuperstarTitle"}, {7, "Megastar", 5, "MegastarTitle"},
      {9, "Megastar", 5, "MegastarTitle"},   {0, "Star", 0, nullptr},
      {-1, "Star", 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stars);
    Element* screen = Recap(R"({"recapType":"pellam","recapData":{"songScore":4321,"stars":)" +
                            std::to_string(c.stars) + "}}");
    EXPECT_EQ(Count(screen, c.icon), c.icons);
    // The sum over the three grades equals the expected grade's own count only if the other two
    // show nothing: for six stars, 0 + 5 + 0.
    EXPECT_EQ(Count(screen, "Star") + Count(screen, "Superstar") + Count(screen, "Megastar"), c.icons);
    EXPECT_EQ(Count(screen, "SuperstarTitle") + Count(screen, "MegastarTitle"), c.title ? 1 : 0);
    if (c.title) {
      EXPECT_EQ(Count(screen, c.title), 1);
    }
    EXPECT_EQ(Count(screen, "DancerBanner"), 1);
    // Takes the screen away and runs a frame before the next case builds its own.
    Element::Destroy(screen);
    driver.Step();
  }
}

TEST_F(RecapTest, EachKindShowsItsValues) {
  {
    // The fraction is dropped, not rounded, which would end in 568. Groups of three digits are
    // separated by U+202F, the narrow no-break space.
    Element* s = Recap(R"({"recapType":"orrin","recapData":{"songScore":1234567.9,"stars":2}})");
    EXPECT_EQ(TextOf(s, "ScoreText"), "1\u202F234\u202F567");
    EXPECT_EQ(Count(s, "Card"), 1) << "this kind keeps its whole container";
  }
  {
    Element* s = Recap(R"({"recapType":"tessel","recapData":{"tesselTotalPoints":1234567,"tesselRank":2}})");
    EXPECT_EQ(TextOf(s, "Points"), "1\u202F234\u202F567");
    // The expected text comes from the same rank formatter, so the check does not fix one
    // language's ordinals.
    EXPECT_EQ(TextOf(s, "RankValue"), StringProcessor::makeRankString(2));
    EXPECT_EQ(Count(s, "Card"), 0) << "only the score parts move over";
  }
  {
    // Calories show two decimals, so 12.5 becomes 12.50. A playlist total of zero hides the whole
    // playlist part.
    Element* s = Recap(R"({"recapType":"corda","recapData":{"stars":3,"songCalories":12.5,"playlistCalories":0}})");
    EXPECT_EQ(TextOf(s, "SongScoreValue"), "12.50");
    EXPECT_EQ(Count(s, "Playlist"), 0);
    EXPECT_EQ(Count(s, "Star"), 3);
  }
  {
    // 104.125 is exact in binary, so this is a true tie. It must go up to 104.13; rounding half to
    // even would give 104.12.
    Element* s = Recap(R"({"recapType":"corda","recapData":{"songCalories":3,"playlistCalories":104.125}})");
    EXPECT_EQ(Count(s, "Playlist"), 1);
    EXPECT_EQ(TextOf(s, "PlaylistScoreValue"), "104.13");
  }
  {
    Element* s = Recap(R"({"recapType":"marlow","recapData":{"microphones":3}})");
    EXPECT_EQ(Count(s, "Microphone"), 3);
  }
  {
    Element* s = Recap(R"({"recapType":"ferro","recapData":{"diamonds":2}})");
    EXPECT_EQ(Count(s, "Jewel0"), 1);
    EXPECT_EQ(Count(s, "Jewel1"), 1);
    EXPECT_EQ(Count(s, "Jewel2"), 0);
    Element* many = Recap(R"({"recapType":"ferro","recapData":{"diamonds":40}})");
    int jewels = 0;
    // Forty diamonds are held to the number of jewel templates. The loop looks for Jewel0 to
    // Jewel7, so raising that constant above eight means widening it too.
    for (int i = 0; i < 8; ++i) jewels += Count(many, "Jewel" + std::to_string(i));
    EXPECT_EQ(jewels, RecapBuilder::kJewelTemplates);
  }
  {
    Element* s = Recap(R"({"recapType":"tamsin","recapData":{"stars":3}})");
    EXPECT_EQ(Count(s, "KidsStar"), 3);
    Element* super = Recap(R"({"recapType":"tamsin","recapData":{"stars":6}})");
    // At six stars the five superstars have numbered names, each present once, and they replace
    // the plain stars instead of joining them.
    for (int j = 0; j < 5; ++j) EXPECT_EQ(Count(super, "KidsSuperstar" + std::to_string(j)), 1) << j;
    EXPECT_EQ(Count(super, "KidsStar"), 0);
  }
  {
    // There is no recapData at all here, and the banner must still appear.
    Element* s = Recap(R"({"recapType":"vantor"})");
    EXPECT_EQ(Count(s, "DancerBanner"), 1);
  }
}

TEST_F(RecapTest, ChallengeOutcome) {
  struct Case {
    const char* data;
    int banners;
    int32_t textId;
  };
  // A false challengeVictory is not the same as a missing one: false shows the banner with the
  // defeat text, a missing field shows no banner.
  const Case cases[] = {
      {R"({"stars":1,"songScore":10,"challengeVictory":true})", 1, RecapBuilder::kVictoryTextId},
      {R"({"stars":1,"songScore":10,"challengeVictory":false})", 1, RecapBuilder::kDefeatTextId},
      {R"({"stars":1,"songScore":10})", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data);
    Element* s = Recap(std::string(R"({"recapType":"halvo","recapData":)") + c.data + "}");
    EXPECT_EQ(Count(s, "VictoryBanner"), c.banners);
    if (c.banners) {
      Element* banner = s->FindDeep("VictoryBanner");
      // The search starts at the banner, so a Label elsewhere on the screen cannot be picked up.
      EXPECT_EQ(TextOf(banner, "Label"), LocalizationManager::TryGetLocalizedString(c.textId, "?"));
    }
    EXPECT_EQ(TextOf(s, "ScoreText"), "10");
  }
}

TEST_F(RecapTest, TextWinsAndUnknownKindsAddNothing) {
  // The type and the stars are valid, so without the display text this setup would show five stars
  // and a banner; the text replaces both.
  Element* text = Recap(R"({"recapType":"pellam","recapDisplayText":"Well done","recapData":{"stars":5}})");
  EXPECT_EQ(TextOf(text, "Message"), "Well done");
  EXPECT_EQ(Count(text, "Star"), 0);
  EXPECT_EQ(Count(text, "DancerBanner"), 0);

  for (const char* setup : {R"({"recapType":"unknown"})", R"({"recapType":""})", R"({})", R"(7)"}) {
    SCOPED_TRACE(setup);
    Element* s = Recap(setup);
    // Compared with a fresh copy of the template instead of a fixed number, so the check survives
    // a change to the template.
    EXPECT_EQ(s->childCount(), TemplateScreenBuilder::Instantiate("screen_empty")->element()->childCount());
  }
  // No recapSetup at all.
  UiScreen* bare = TemplateScreenBuilder::Instantiate("screen_empty");
  const size_t before = bare->element()->childCount();
  // The setup is a valid object with a different member, so the builder has to cope with finding
  // no recapSetup in it.
  builder.AddRecapSetup(bare, SetupWith("mainCarousel", JSON::Object()));
  EXPECT_EQ(bare->element()->childCount(), before);
}

}  // namespace
}  // namespace kx::test
