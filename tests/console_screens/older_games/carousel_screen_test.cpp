// The mirrored carousel on a headless phone: the screen built from a
// description, the focus and its events, what the controller sends (and
// does not send back), the badges of the item views, taps on items and
// actions, and the number of views a large carousel keeps alive.
#include <gtest/gtest.h>

#include <algorithm>

#include "console_screens/older_games/carousel/action_carousel.h"
#include "console_screens/older_games/carousel/carousel.h"
#include "console_screens/older_games/carousel/carousel_item.h"
#include "console_screens/older_games/carousel/carousel_row.h"
#include "console_screens/older_games/carousel/console_carousel_controller.h"
#include "console_screens/older_games/carousel/console_carousel_model_builder.h"
#include "console_screens/older_games/older_game_screen_builder.h"
#include "older_games_fixture.h"
#include "platform/ui/widgets/selectable.h"
#include "platform/ui/widgets/text.h"

namespace kx::test {
namespace {

// Drives the mirrored carousel from both ends and records what comes out. The game's focus enters
// through the controller's OnConsoleFocusMessage, the player's through SetupFocus, the scrollers,
// arrows or taps; commands collect in sent and sounds in played. Most tests build a screen, give
// it the game's focus, call Settle so that scrolling ends, and then act as the player. The lookup
// helpers find views by the model index they currently show, because scrollers reuse views.
class CarouselScreenTest : public OlderGamesFixture {
 protected:
  // Replaces both pointers on each call, with null when no screen came up, so one test can build
  // several screens in turn.
  UiScreen* Build(const CarouselShape& shape) {
    UiScreen* s = Show(builder.BuildMainCarouselScreen(SetupWith("mainCarousel", CarouselDescription(shape))));
    carousel = s ? s->element()->GetComponent<Carousel>() : nullptr;
    controller = s ? s->element()->GetComponent<ConsoleCarouselController>() : nullptr;
    return s;
  }
  // Goes through the live views and compares indices, since a view's place in the list says
  // nothing certain about its row. Null means that the row has no view at the moment.
  CarouselRow* RowView(int row) const {
    for (Element* v : carousel->rootScroller->itemViews()) {
      auto* r = v->GetComponent<CarouselRow>();
      if (r && r->RowIndex == row) return r;
    }
    return nullptr;
  }
  // The same search one level down; the first match wins, which is enough when an item has a
  // single view. Use VisibleItemView where the view is to be tapped or its focus checked.
  CarouselItem* ItemView(int row, int item) const {
    CarouselRow* r = RowView(row);
    if (!r) return nullptr;
    for (Element* v : r->ItemScroller->itemViews()) {
      auto* i = v->GetComponent<CarouselItem>();
      if (i && i->itemIndex == item) return i;
    }
    return nullptr;
  }
  // The view of a model that lies nearest the middle of the screen.
  CarouselItem* VisibleItemView(int row, int item) const {
    CarouselItem* best = nullptr;
    // Larger than any distance on the screen, so the first matching view is always taken and later
    // ones must lie nearer.
    float bestDistance = 1e9f;
    CarouselRow* r = RowView(row);
    if (!r) return nullptr;
    for (Element* v : r->ItemScroller->itemViews()) {
      auto* i = v->GetComponent<CarouselItem>();
      if (!i || i->itemIndex != item) continue;
      // 540 is the horizontal middle: a view centred at 560 is 20 away and wins over one at 1500,
      // which is 960 away.
      const float d = std::fabs(CentreOf(v).x - 540);
      if (d < bestDistance) {
        bestDistance = d;
        best = i;
      }
    }
    return best;
  }
  // Keeps the order in which the view lists its overlays, so comparing the result checks order as
  // well as content.
  static std::vector<std::string> OverlayNames(const CarouselItem* view) {
    std::vector<std::string> names;
    for (const auto& o : view->overlays()) names.push_back(o.templateName);
    return names;
  }

  OlderGameScreenBuilder builder;
  // Both point into the shown screen's element and must not be used once that element is
  // destroyed, until Build or the test sets them again.
  Carousel* carousel = nullptr;
  ConsoleCarouselController* controller = nullptr;
};

TEST_F(CarouselScreenTest, LinkingSetsLoopAndDragAndFocusesNothing) {
  struct Case {
    int rows;
    bool loop;
    bool drag;
  };
  // Six rows loop and five do not, which pins the threshold; a single row cannot even be dragged.
  for (const Case& c : {Case{6, true, true}, Case{5, false, true}, Case{1, false, false}}) {
    SCOPED_TRACE(c.rows);
    UiScreen* s = Build({c.rows, 4, 2, true});
    ASSERT_NE(carousel, nullptr);
    EXPECT_EQ(carousel->rootScroller->Loop, c.loop);
    EXPECT_EQ(carousel->rootScroller->AllowDrag, c.drag);
    // -1 stands for no focused row: linking the model alone must neither pick a focus nor send a
    // command.
    EXPECT_EQ(carousel->Model->FocusedRow, -1);
    EXPECT_EQ(carousel->FocusedItemModel, nullptr);
    EXPECT_NE(carousel->actionScroller.Get(), nullptr);
    EXPECT_TRUE(sent.empty());
    // Removes the screen and steps a frame before the next case, so that the cases do not see each
    // other's screens.
    Element::Destroy(s->element());
    driver.Step();
  }
  // The items still have two actions each here; the missing flag alone leaves the carousel without
  // an action scroller.
  Build({2, 4, 2, /*hasVisibleActions=*/false});
  EXPECT_EQ(carousel->actionScroller.Get(), nullptr);
}

TEST_F(CarouselScreenTest, FocusEventsFollowWhatChanged) {
  Build({3, 8, 3, true});
  std::vector<std::string> events;
  // Declared after events, so it is destroyed first; the callbacks hold a reference to that
  // vector.
  SubscriptionBag bag;
  carousel->OnRowFocused.Subscribe(&bag, [&](const std::shared_ptr<RowModel>&, int i) {
    events.push_back("row " + std::to_string(i));
  });
  carousel->OnItemFocused.Subscribe(&bag, [&](const std::shared_ptr<ItemModel>&, int i) {
    events.push_back("item " + std::to_string(i));
  });
  carousel->OnActionFocused.Subscribe(&bag, [&](const std::shared_ptr<ActionModel>&, int i) {
    events.push_back("action " + std::to_string(i));
  });
  // Controller sends are not the subject here.
  Component::Destroy(controller);
  driver.Step();

  struct Step {
    int row, item, action;
    std::vector<std::string> expected;
    bool refilledActions;
  };
  // A change reports its own level and everything below it, even where the index stays the same:
  // going from row 1, item 5 to row 0, item 5 still reports "item 5". The model has three rows of
  // eight items, so row 7, item 8 and row -1 are the first kinds of index to be refused.
  const Step steps[] = {
      {1, 2, 0, {"row 1", "item 2", "action 0"}, true},
      {1, 2, 2, {"action 2"}, false},       // same item, another action
      {1, 5, 0, {"item 5", "action 0"}, true},  // same row, another item
      {1, 5, 0, {}, false},                 // nothing changed
      {0, 5, 1, {"row 0", "item 5", "action 1"}, true},
      {7, 0, 0, {}, false},                 // outside the model: ignored
      {0, 8, 0, {}, false},
      {-1, 0, 0, {}, false},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(::testing::Message() << s.row << "," << s.item << "," << s.action);
    events.clear();
    // The address of the first action model serves as the mark of the current list. Before the
    // first focus the scroller is empty, hence the check before reading element 0.
    const void* firstAction = carousel->actionScroller->itemCount() > 0
                                  ? carousel->actionScroller->itemModels()[0].get()
                                  : nullptr;
    carousel->SetupFocus(s.row, s.item, s.action);
    EXPECT_EQ(events, s.expected);
    const void* nowFirst = carousel->actionScroller->itemModels()[0].get();
    if (s.refilledActions) {
      // A refill must show the newly focused item's own action models. Moving between actions,
      // repeating a focus or giving an invalid one must leave the list alone.
      EXPECT_EQ(nowFirst, carousel->FocusedItemModel->Actions[0].get());
    } else {
      EXPECT_EQ(nowFirst, firstAction);
    }
    Settle();
  }
  // The views follow the focus in the model.
  EXPECT_EQ(carousel->rootScroller->FocusedItem(), 0);
  // Row 0, item 5, action 1 is the last valid step; the three refused steps after it must not have
  // moved any view.
  EXPECT_EQ(RowView(0)->ItemScroller->FocusedItem(), 5);
  EXPECT_EQ(carousel->actionScroller->FocusedItem(), 1);
  EXPECT_TRUE(VisibleItemView(0, 5)->focused);
}

TEST_F(CarouselScreenTest, PreselectionMovesTheFocusAndSendsNothing) {
  Build({4, 8, 2, true});
  // Takes the role of the game: the controller moves the carousel's focus but must not report that
  // move back.
  controller->OnConsoleFocusMessage(1, 2, 0);
  Settle();
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(carousel->Model->FocusedRow, 1);
  EXPECT_EQ(carousel->rootScroller->FocusedItem(), 1);
  EXPECT_EQ(RowView(1)->ItemScroller->FocusedItem(), 2);
  ASSERT_NE(VisibleItemView(1, 2), nullptr);
  EXPECT_TRUE(VisibleItemView(1, 2)->focused);
  EXPECT_EQ(VisibleItemView(1, 2)->animationState(), "Highlighted");

  // The player going elsewhere and back to what the game has sends the
  // change and then the way back, never an echo of the game's own focus.
  carousel->SetupFocus(1, 3, 0);
  // The new item also raises an action event, yet only the item command goes out, because the
  // action index is still the 0 that the game has.
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(RootClass(sent[0]), "ChangeItem_PhoneCommandData");
  // The game confirms the player's choice. Setting the same focus again is then no change, so the
  // count stays at one.
  controller->OnConsoleFocusMessage(1, 3, 0);
  carousel->SetupFocus(1, 3, 0);
  EXPECT_EQ(sent.size(), 1u);
}

TEST_F(CarouselScreenTest, RowChangeSendsRowThenRememberedItemThenActions) {
  Build({4, 8, 3, true});
  controller->OnConsoleFocusMessage(0, 1, 0);
  Settle();
  // Row 2 was left on item 4 (the player scrolled it while another row
  // had the focus).
  RowView(2)->ItemScroller->FocusItem(4, 0);
  Settle();
  // Each row's model remembers its own item, whether or not the row has the focus. The row change
  // below relies on this.
  EXPECT_EQ(carousel->Model->Rows[2]->FocusedItem, 4);
  EXPECT_TRUE(sent.empty()) << "scrolling a row that is not focused sends nothing";

  // Only the row is given; the item comes from the row's memory. Both commands are expected at
  // once, before any settling, with the row first.
  carousel->rootScroller->SetFocusedItem(2);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(RootClass(sent[0]), "ChangeRow_PhoneCommandData");
  EXPECT_EQ(RootInt(sent[0], "rowIndex"), 2);
  EXPECT_EQ(RootClass(sent[1]), "ChangeItem_PhoneCommandData");
  EXPECT_EQ(RootInt(sent[1], "rowIndex"), 2);
  EXPECT_EQ(RootInt(sent[1], "itemIndex"), 4);
  Settle();

  // Action 1's own command, with the change-action class.
  carousel->actionScroller->SetFocusedItem(1);
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(RootClass(sent[2]), "ChangeAction_PhoneCommandData");
  // 2041 stands for row 2, item 4, action 1, which shows that the command came from the focused
  // action and kept its other fields when its class was changed.
  EXPECT_EQ(RootInt(sent[2], "tag"), 2000 + 4 * 10 + 1);
  // The model's command keeps its class.
  EXPECT_EQ(RootClass(carousel->FocusedActionModel->UserData()), "KX_Custom_PhoneCommandData");
}

TEST_F(CarouselScreenTest, TappingAnItemFocusesItThenTriggersItsAction) {
  Build({3, 8, 2, true});
  controller->OnConsoleFocusMessage(0, 0, 0);
  Settle();
  CarouselItem* next = VisibleItemView(0, 1);
  ASSERT_NE(next, nullptr);

  // A tap on an item without the focus only moves the focus there, with the small sound; the
  // action waits for another tap.
  TapOn(next->element());
  EXPECT_EQ(played, std::vector<int32_t>{static_cast<int32_t>(UiSounds::SoundIds::SmallValidation)});
  ASSERT_EQ(SentClasses(), std::vector<std::string>{"ChangeItem_PhoneCommandData"});
  EXPECT_TRUE(next->focused);

  // Still snapping: a second tap only focuses again.
  TapOn(next->element());
  EXPECT_EQ(sent.size(), 1u);
  Settle();
  played.clear();
  // The view is looked up again, since scrolling may have given the earlier one to another item.
  // With the row at rest and the item focused, the tap now triggers.
  TapOn(VisibleItemView(0, 1)->element());
  EXPECT_EQ(played, std::vector<int32_t>{static_cast<int32_t>(UiSounds::SoundIds::Validation)});
  ASSERT_EQ(sent.size(), 2u);
  // The blank command of action 0 validates exactly this position.
  EXPECT_EQ(RootClass(sent[1]), "ValidateAction_PhoneCommandData");
  EXPECT_EQ(RootInt(sent[1], "rowIndex"), 0);
  EXPECT_EQ(RootInt(sent[1], "itemIndex"), 1);
  EXPECT_EQ(RootInt(sent[1], "actionIndex"), 0);
}

TEST_F(CarouselScreenTest, FocusedDisabledItemDoesNothingOnTap) {
  JSONPtr description = CarouselDescription({1, 4, 1, true});
  // Changed before the screen is built, because the model takes its values from the description at
  // that point.
  description->GetField("rows")->Elements()[0]->GetField("items")->Elements()[2]->SetField("isEnabled", false);
  UiScreen* s = Show(builder.BuildMainCarouselScreen(SetupWith("mainCarousel", description)));
  carousel = s->element()->GetComponent<Carousel>();
  controller = s->element()->GetComponent<ConsoleCarouselController>();
  // The item gets the focus first, so that the tap meets the case that would otherwise trigger its
  // action.
  controller->OnConsoleFocusMessage(0, 2, 0);
  Settle();
  CarouselItem* view = VisibleItemView(0, 2);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->animationState(), "Disabled");
  TapOn(view->element());
  EXPECT_TRUE(sent.empty());
  EXPECT_TRUE(played.empty());
}

TEST_F(CarouselScreenTest, ItemBadgesFollowTheModel) {
  struct Case {
    const char* item;
    std::vector<std::string> overlays;
  };
  // Stars give a badge only from 5 to 7, each with its own, so 4 gives none. Lock value 2 adds two
  // badges to the plain lock, while 1 and 3 show the lock alone. Unlimited values 2 and 3 add a
  // second badge to the common one, and 1 does not.
  const Case cases[] = {
      {R"({"stars":6,"new":true,"favorite":true})",
       {"older_badge_new", "older_badge_superstar", "older_badge_favorite"}},
      {R"({"isLocked":2})", {"older_badge_lock", "older_badge_maker_lock", "older_badge_gift"}},
      {R"({"isLocked":3})", {"older_badge_lock"}},
      {R"({"isLocked":1,"stars":5})", {"older_badge_lock", "older_badge_five_stars"}},
      {R"({"unlimited":3,"stars":7})", {"older_badge_unlimited", "older_badge_unlimited_free", "older_badge_megastar"}},
      {R"({"unlimited":2})", {"older_badge_unlimited", "older_badge_unlimited_unsubscribed"}},
      {R"({"unlimited":1,"stars":4})", {"older_badge_unlimited"}},
      {R"({})", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    JSONPtr description = JSON::Parse(std::string(R"({"localizedTexts":{"free":"Gratis","new":"Neu"},"rows":[{"items":[)") +
                                      c.item + "]}]}");
    UiScreen* s = Show(builder.BuildMainCarouselScreen(SetupWith("mainCarousel", description)));
    carousel = s->element()->GetComponent<Carousel>();
    CarouselItem* view = ItemView(0, 0);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(OverlayNames(view), c.overlays);
    // Only some cases carry this badge, hence the check. Its text must come from the description's
    // localizedTexts.
    if (ui::Text* t = view->OverlayText("older_badge_new")) {
      EXPECT_EQ(t->text(), "Neu");
    }
    if (ui::Text* t = view->OverlayText("older_badge_unlimited_free")) {
      EXPECT_EQ(t->text(), "Gratis");
    }
    Element::Destroy(s->element());
    driver.Step();
  }
}

TEST_F(CarouselScreenTest, RecycledViewsShowOnlyTheirCurrentBadges) {
  Build({1, 40, 1, true});
  controller->OnConsoleFocusMessage(0, 0, 0);
  Settle();
  // Through the whole row, and back: each view changes model many times.
  for (int i = 1; i < 40; i += 3) {
    carousel->SetupFocus(0, i, 0);
    driver.Step();
  }
  Settle();
  CarouselRow* row = RowView(0);
  for (Element* v : row->ItemScroller->itemViews()) {
    auto* item = v->GetComponent<CarouselItem>();
    ASSERT_NE(item->itemModel, nullptr);
    size_t expected = 0;
    const ItemModel& m = *item->itemModel;
    // Each comparison adds 0 or 1. An item with the Corvana lock, six stars and the new flag
    // expects 1 + 2 + 1 + 1 = 5 badges.
    expected += m.UnlimitedStatus != UnlimitedType::None;
    expected += m.UnlimitedStatus == UnlimitedType::UnlimitedFree || m.UnlimitedStatus == UnlimitedType::UnlimitedUnsubscribed;
    expected += m.LockStatus != LockType::None;
    expected += m.LockStatus == LockType::Corvana ? 2 : 0;
    expected += m.New;
    expected += m.Stars >= 5 && m.Stars <= 7;
    expected += m.Favorite;
    EXPECT_EQ(item->overlays().size(), expected) << m.Title;
    // Every badge element under the view is one it placed.
    size_t placed = 0;
    // Counts the real child elements of both anchors instead of relying on the view's own list: a
    // badge left over from an earlier model would be missing from overlays() but still show here.
    for (Element* anchor : {item->CoverContainer.Get(), item->Button.Get()}) {
      for (Element* child : anchor->children()) {
        if (child->activeSelf() && child->name().find("Overlay") != std::string::npos) ++placed;
      }
    }
    EXPECT_EQ(placed, expected) << m.Title;
  }
}

TEST_F(CarouselScreenTest, ActionArrowsFollowTheActionFocus) {
  Build({1, 3, 3, true});
  controller->OnConsoleFocusMessage(0, 0, 2);
  Settle();
  auto* arrows = carousel->actionScroller->element()->GetComponent<ActionCarousel>();
  ASSERT_NE(arrows, nullptr);
  // The arrows run against the index: at action 2, the last of three, the left one is off, and
  // each press of the right one lowers the index, 2 to 1 to 0, until it is off too.
  EXPECT_FALSE(arrows->LeftButton->interactable());
  EXPECT_TRUE(arrows->RightButton->interactable());
  arrows->RightButton->Press();
  EXPECT_EQ(carousel->Model->FocusedAction, 1);
  EXPECT_TRUE(arrows->LeftButton->interactable());
  EXPECT_TRUE(arrows->RightButton->interactable());
  arrows->RightButton->Press();
  EXPECT_FALSE(arrows->RightButton->interactable());
  // One command for each press; the game's own focus on action 2 added none.
  EXPECT_EQ(SentClasses(), (std::vector<std::string>{"ChangeAction_PhoneCommandData", "ChangeAction_PhoneCommandData"}));
}

TEST_F(CarouselScreenTest, TappingActionsFocusesThenTriggers) {
  Build({1, 3, 3, true});
  controller->OnConsoleFocusMessage(0, 0, 0);
  Settle();
  ActionItem* second = nullptr;
  for (Element* v : carousel->actionScroller->itemViews()) {
    auto* a = v->GetComponent<ActionItem>();
    if (a && a->actionIndex == 1 && !second) second = a;
  }
  ASSERT_NE(second, nullptr);
  // Calls the handler directly, without a touch. The first click focuses and the second triggers,
  // with no settling needed in between.
  second->OnClick();
  EXPECT_EQ(carousel->Model->FocusedAction, 1);
  EXPECT_EQ(played.back(), static_cast<int32_t>(UiSounds::SoundIds::SmallValidation));
  second->OnClick();
  EXPECT_EQ(played.back(), static_cast<int32_t>(UiSounds::SoundIds::Validation));
  // Action 1 has a command of its own, so the trigger sends that class and not a generated
  // validation.
  EXPECT_EQ(SentClasses(), (std::vector<std::string>{"ChangeAction_PhoneCommandData", "KX_Custom_PhoneCommandData"}));
}

TEST_F(CarouselScreenTest, TriggeringWithoutAnActionSendsNothing) {
  // Item 0 has no actions at all, and item 1 has one with a title but no command field, which
  // therefore carries no user data.
  JSONPtr description = JSON::Parse(R"({"rows":[{"items":[{"isEnabled":true},{"isEnabled":true,"actions":[{"title":"x"}]}]}]})");
  UiScreen* s = Show(builder.BuildMainCarouselScreen(SetupWith("mainCarousel", description)));
  carousel = s->element()->GetComponent<Carousel>();
  carousel->SetupFocus(0, 0, 0);
  sent.clear();
  carousel->TriggerSelectedAction();  // no action at all
  carousel->SetupFocus(0, 1, 0);
  sent.clear();
  carousel->TriggerSelectedAction();  // an action without a command
  EXPECT_TRUE(sent.empty());
}

TEST_F(CarouselScreenTest, ViewsAliveDoNotGrowWithTheModel) {
  auto count = [this](const CarouselShape& shape) {
    UiScreen* s = Build(shape);
    // Focuses the middle, such as row 15 and item 30 of 60, so that there are neighbours on every
    // side and the count is not lowered by an edge.
    controller->OnConsoleFocusMessage(shape.rows / 2, shape.items / 2, 0);
    Settle();
    const size_t rows = s->element()->GetComponentsInChildren<CarouselRow>().size();
    const size_t items = s->element()->GetComponentsInChildren<CarouselItem>().size();
    Element::Destroy(s->element());
    driver.Step();
    return std::make_pair(rows, items);
  };
  const auto small = count({30, 60, 2, true});
  const auto large = count({30, 6000, 2, true});
  // A hundred times as many items per row must give exactly the same number of row and item views.
  EXPECT_EQ(small, large);
  // What the phone shows plus the scrollers' margin: a handful of rows of a
  // handful of items each.
  EXPECT_LE(small.first, 6u);
  // An average of at most six item views per row view: with six rows alive, no more than 36.
  EXPECT_LE(small.second, small.first * 6);
}

}  // namespace
}  // namespace kx::test
