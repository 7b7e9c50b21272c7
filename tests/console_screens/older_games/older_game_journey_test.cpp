// A player's tour of an older game's screens against the console emulator's
// bundled scenario: the big carousel with the game's preselection, the coach
// lobby whose start button the game enables, then each recap. Every input
// goes through the scripted finger; the emulator's record must hold exactly
// the commands the player's moves call for, in order, and nothing echoed.
#include <gtest/gtest.h>

#include "console_screens/console_screens_fixture.h"
#include "console_screens/older_games/carousel/action_carousel.h"
#include "console_screens/older_games/carousel/carousel.h"
#include "console_screens/older_games/carousel/carousel_item.h"
#include "console_screens/older_games/carousel/carousel_row.h"
#include "console_screens/older_games/lobby/coach_item.h"
#include "console_screens/older_games/lobby/coach_screen_controller.h"
#include "console_screens/older_games/older_game_components.h"
#include "platform/ui/widgets/selectable.h"
#include "platform/ui/widgets/text.h"
#include "resources/images/image_loader.h"
#include "ui/scroller/scroller.h"

namespace kx::testing {
namespace {

using Strings = std::vector<std::string>;

class OlderGameJourneyTest : public ConsoleScreensTest {
 protected:
  OlderGameJourneyTest() { RegisterOlderGameTemplateComponents(ui::TemplateLibrary::Default().registry()); }

  Carousel* CurrentCarousel() const {
    UiScreen* s = Current();
    return s ? s->element()->GetComponent<Carousel>() : nullptr;
  }
  // The view of (row, item) nearest the middle of the screen.
  CarouselItem* ItemView(Carousel* carousel, int row, int item) const {
    CarouselItem* best = nullptr;
    float distance = 1e9f;
    for (Element* r : carousel->rootScroller->itemViews()) {
      auto* rowView = r->GetComponent<CarouselRow>();
      if (!rowView || rowView->RowIndex != row) continue;
      for (Element* v : rowView->ItemScroller->itemViews()) {
        auto* view = v->GetComponent<CarouselItem>();
        const float d = std::fabs(CentreOf(v).x - 540);
        if (view && view->itemIndex == item && d < distance) {
          distance = d;
          best = view;
        }
      }
    }
    return best;
  }
  ActionItem* ActionView(Carousel* carousel, int action) const {
    for (Element* v : carousel->actionScroller->itemViews()) {
      auto* a = v->GetComponent<ActionItem>();
      if (a && a->actionIndex == action && std::fabs(CentreOf(v).x - 540) < 540) return a;
    }
    return nullptr;
  }
  std::string TextOf(const std::string& name) const {
    Element* e = Find(name);
    auto* t = e ? e->GetComponent<ui::Text>() : nullptr;
    return t ? t->text() : std::string();
  }
  int Count(const std::string& name) const {
    UiScreen* s = Current();
    int n = 0;
    std::function<void(Element*)> walk = [&](Element* e) {
      if (e->name() == name && e->ActiveInHierarchy()) ++n;
      for (Element* c : e->children()) walk(c);
    };
    if (s) walk(s->element());
    return n;
  }
  // Drags the rows by `rows` rows (positive: towards the later rows).
  void DragRows(float rows) {
    const float height = 570;
    input.finger.Drag({540, rows > 0 ? 700.0f : 1800.0f}, {540, (rows > 0 ? 700.0f : 1800.0f) + rows * height}, 1.0);
  }
};

TEST_F(OlderGameJourneyTest, CarouselLobbyAndRecapsAsAPlayerUsesThem) {
  Connect("older_game.json");

  // The carousel arrives with the game's focus on row 0, item 3.
  ASSERT_TRUE(Until([&] {
    Carousel* c = CurrentCarousel();
    return c && c->Model && c->Model->FocusedRow == 0 && c->Model->Rows[0]->FocusedItem == 3;
  }));
  Carousel* carousel = CurrentCarousel();
  EXPECT_EQ(carousel->Model->Rows.size(), 30u);
  Frames(90);  // the screen transition's overlay takes touches until it is gone
  EXPECT_TRUE(Commands().empty()) << "the game's own focus is not sent back";

  // Down to row 1, which the player never scrolled: its first item.
  DragRows(1);
  ASSERT_TRUE(UntilCommands(2));
  EXPECT_EQ(Commands()[0], R"({"root":{"__class":"ChangeRow_PhoneCommandData","rowIndex":1}})");
  EXPECT_EQ(Commands()[1], R"({"root":{"__class":"ChangeItem_PhoneCommandData","rowIndex":1,"itemIndex":0}})");

  // The game answers with its own preselection: the focus moves, nothing
  // goes back.
  ASSERT_TRUE(Until([&] { return carousel->Model->Rows[1]->FocusedItem == 2; }));
  Frames(60);
  EXPECT_EQ(carousel->Model->FocusedRow, 1);
  EXPECT_EQ(carousel->rootScroller->FocusedItem(), 1);
  EXPECT_EQ(Commands().size(), 2u);

  // Back up to row 0: it comes back to the item it had, 3.
  DragRows(-1);
  ASSERT_TRUE(UntilCommands(4));
  EXPECT_EQ(Commands()[2], R"({"root":{"__class":"ChangeRow_PhoneCommandData","rowIndex":0}})");
  EXPECT_EQ(Commands()[3], R"({"root":{"__class":"ChangeItem_PhoneCommandData","rowIndex":0,"itemIndex":3}})");
  Frames(60);

  // Focusing the second action sends the change-action made from its own
  // command; the first one, whose command the game left blank, then
  // validates exactly (0, 3, 0) when tapped again.
  ASSERT_NE(ActionView(carousel, 1), nullptr);
  TapOn(ActionView(carousel, 1)->element());
  ASSERT_TRUE(UntilCommands(5));
  EXPECT_EQ(Commands()[4], R"({"root":{"__class":"ChangeAction_PhoneCommandData","rowIndex":0,"itemIndex":3}})");
  Frames(30);
  TapOn(ActionView(carousel, 0)->element());
  ASSERT_TRUE(UntilCommands(6));
  Frames(30);
  TapOn(ActionView(carousel, 0)->element());
  ASSERT_TRUE(UntilCommands(7));
  EXPECT_EQ(Commands()[6],
            R"({"root":{"__class":"ValidateAction_PhoneCommandData","rowIndex":0,"itemIndex":3,"actionIndex":0}})");

  // The lobby: tapping a coach sends its command and puts the enlarged copy
  // on it; the start button waits for the game.
  ASSERT_TRUE(Until([&] { return Find("Lobby") != nullptr; }));
  auto* lobby = Current()->element()->GetComponentInChildren<CoachScreenController>();
  ASSERT_NE(lobby, nullptr);
  ASSERT_EQ(lobby->coachItems.size(), 4u);
  ASSERT_TRUE(lobby->startButton);
  ui::Button* start = lobby->startButton->danceButton.Get();
  EXPECT_FALSE(start->interactable());
  Frames(90);
  TapOn(start->element());
  Frames(5);
  EXPECT_EQ(Commands().size(), 7u) << "a disabled start button sends nothing";
  CoachItem* third = lobby->coachItems[2].Get();
  TapOn(third->element());
  ASSERT_TRUE(UntilCommands(8));
  EXPECT_EQ(Commands()[7], R"({"root":{"__class":"KX_SelectCoach_PhoneCommandData","coach":3}})");
  EXPECT_TRUE(third->IsHighlighted());
  EXPECT_FALSE(lobby->coachItems[0]->IsHighlighted());
  EXPECT_EQ(lobby->SelectedCoach->ImageUrl(), "local://older_games/coaches/coach_3");
  ASSERT_TRUE(Until([&] { return start->interactable(); }));
  TapOn(start->element());
  ASSERT_TRUE(UntilCommands(9));
  EXPECT_EQ(Commands()[8], R"({"root":{"__class":"KX_StartDance_PhoneCommandData"}})");

  // Each recap shows its values.
  struct Recap {
    const char* kind;
    std::function<bool()> shown;
  };
  const Recap recaps[] = {
      {"pellam", [&] { return Count("Superstar") == 5 && Count("SuperstarTitle") == 1; }},
      {"orrin", [&] { return TextOf("ScoreText") == "5\u202F120" && Count("Star") == 3; }},
      {"tessel", [&] { return TextOf("Points") == "1\u202F234\u202F567" && !TextOf("RankValue").empty(); }},
      {"corda", [&] { return TextOf("SongScoreValue") == "12.50" && TextOf("PlaylistScoreValue") == "48.25"; }},
      {"marlow", [&] { return Count("Microphone") == 3; }},
      {"vantor", [&] { return Count("DancerBanner") == 1 && Count("Star") == 0 && Count("Microphone") == 0; }},
      {"halvo", [&] { return Count("VictoryBanner") == 1 && Count("Megastar") == 5; }},
      {"tamsin", [&] { return Count("KidsSuperstar4") == 1; }},
      {"ferro", [&] { return Count("Jewel0") == 1 && Count("Jewel1") == 1 && Count("Jewel2") == 0; }},
  };
  for (const Recap& r : recaps) {
    SCOPED_TRACE(r.kind);
    EXPECT_TRUE(Until(r.shown));
  }
  EXPECT_EQ(Commands().size(), 9u) << "recaps send nothing";
}

}  // namespace
}  // namespace kx::testing
