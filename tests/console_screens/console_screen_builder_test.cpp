// The console screen builder on both paths, with the game version of a real
// handshake: the 2019-style navigation bar on the header's back button, the
// shortcut groups, the in-game and waiting screens, the older games'
// precedence and navigation items, and the capture rules.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/core/pref_keys.h"
#include "console_screens/buttons/simple_button.h"
#include "console_screens/console_screens_fixture.h"
#include "console_screens/header/header_in_game.h"
#include "console_screens/screen_anchors.h"
#include "console_screens/swipe/shortcut_groups.h"
#include "console_screens/swipe/swipe_infos.h"
#include "platform/ui/widgets/graphic.h"
#include "platform/ui/widgets/selectable.h"
#include "platform/ui/widgets/text.h"
#include "ui/command_events.h"

namespace kx::testing {
namespace {

using Strings = std::vector<std::string>;

// The session learns the game version from this handshake, and the builder picks its newer or
// older path by it, so tests connect before they build a screen.
std::string Handshake(const std::string& kxVersion) {
  return R"({"name": "handshake only", "console": {"kxVersion": ")" + kxVersion + R"("}, "steps": [{"step": "handshake"}]})";
}

// The command is JSON held inside a JSON string, which is why its quotes are escaped. For the
// class KX_Back it unpacks to {"root":{"__class":"KX_Back"}}.
std::string Entry(const std::string& title, const std::string& cls) {
  return R"({"title": ")" + title + R"(", "icon": "", "command": "{\"root\":{\"__class\":\")" + cls + R"(\"}}"})";
}

// Each title doubles as the class of its command: a count of 3 with prefix T gives T0, T1 and T2.
// A count of zero gives an empty list.
std::string Entries(int count, const std::string& prefix) {
  std::string list = "[";
  for (int i = 0; i < count; ++i) list += (i ? "," : "") + Entry(prefix + std::to_string(i), prefix + std::to_string(i));
  return list + "]";
}

class BuilderTest : public ConsoleScreensTest {
 protected:
  // Calls the builder directly, so no manager owns the result and the test keeps it for cleanup.
  // An unknown setup gives null, which is returned as it is.
  UiScreen* Build(const std::string& setup, bool isPopup = false) {
    UiScreen* screen = builder.BuildGenericScreen(Json(setup), isPopup);
    if (screen) built.push_back(screen->element());
    Frames(1);
    return screen;
  }
  // Runs before the base fixture's destructor, so the screens go while the engine and the canvas
  // still exist.
  ~BuilderTest() override {
    for (Element* e : built) Element::Destroy(e);
  }
  static HeaderInGame* HeaderOf(UiScreen* s) {
    Element* h = s ? s->element()->Find("HeaderInGame") : nullptr;
    return h ? h->GetComponent<HeaderInGame>() : nullptr;
  }
  // Counts the buttons in each live group, leaving out those already marked for destruction,
  // because a refill can leave old buttons in the tree for a while. Inactive buttons do count. A
  // missing container gives an empty list.
  static std::vector<size_t> GroupSizes(UiScreen* s) {
    std::vector<size_t> sizes;
    Element* c = s->element()->Find("ActionContainer");
    if (!c || c->IsDestroying()) return sizes;
    for (Element* g : c->GetComponent<ActionContainerSwipeVersion>()->LiveGroups()) {
      size_t live = 0;
      for (auto* b : g->GetComponentsInChildren<SimpleButton>(true)) live += b->element()->IsDestroying() ? 0 : 1;
      sizes.push_back(live);
    }
    return sizes;
  }
  std::vector<Element*> built;
};

TEST_F(BuilderTest, NavigationEntryOf2019PadLivesOnTheHeadersBackButton) {
  Connect(Handshake("kx2019"));
  UiScreen* pad = Build(R"({"__class": "KX_PhoneUiData", "navigationBar": [)" + Entry("Back", "KX_Back") + "]}");
  ASSERT_NE(pad, nullptr);
  ASSERT_NE(pad->element()->FindDeep("SwipeContainer"), nullptr);
  HeaderInGame* header = HeaderOf(pad);
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(pad->element()->GetChild(0), header->element());
  ui::Button* back = header->backButton.Get();
  // The entry does not get a button of its own: its title and command sit on the header's back
  // button, which the screen then also uses as its own back button.
  auto* command = back->GetComponent<SimpleButton>();
  EXPECT_EQ(command->Title(), "Back");
  EXPECT_TRUE(back->interactable());
  EXPECT_EQ(pad->backButton.Get(), back);
  EXPECT_TRUE(header->openSettings->element()->activeSelf());

  Strings pressed;
  auto sub = CommandEvents::OnPress().Subscribe([&](const LightJSON::JSONPtr& c) { pressed.push_back(LightJSON::JSON::Stringify(c)); });
  played.clear();
  // The screen's back handling has to act like a press of that button, raising the entry's command
  // and playing the return sound once.
  pad->HandleBackButton();
  EXPECT_EQ(pressed, Strings{R"({"root":{"__class":"KX_Back"}})"});
  EXPECT_EQ(played, std::vector<int32_t>{static_cast<int32_t>(UiSounds::SoundIds::Return)});

  // With no entry the header is still built, but its back button is inert and the screen has no
  // back button at all.
  UiScreen* bare = Build(R"({"__class": "KX_PhoneUiData", "navigationBar": []})");
  EXPECT_FALSE(HeaderOf(bare)->backButton->interactable());
  EXPECT_EQ(bare->backButton.Get(), nullptr);
}

TEST_F(BuilderTest, ShortcutsFillGroupsOfFourAndARefillRewritesThem) {
  Connect(Handshake("kx2020"));
  UiScreen* pad = Build(R"({"__class": "KX_PhoneUiData", "shortcuts": )" + Entries(6, "S") + "}");
  // Six entries fill one group of four and leave two for the next.
  EXPECT_EQ(GroupSizes(pad), (std::vector<size_t>{4, 2}));
  // Refills the same screen with fewer entries. Three fit in one group, so the second group must
  // go, and the titles below show that no old button is left among the live ones.
  builder.AddKX2019NavBar(pad, Json(R"({"shortcuts": )" + Entries(3, "T") + "}"));
  Frames(1);
  EXPECT_EQ(GroupSizes(pad), (std::vector<size_t>{3}));
  Strings titles;
  for (auto* b : pad->element()->Find("ActionContainer")->GetComponentsInChildren<SimpleButton>()) {
    if (!b->element()->IsDestroying()) titles.push_back(b->Title());
  }
  EXPECT_EQ(titles, (Strings{"T0", "T1", "T2"}));
  // An empty list removes the whole container, not just its buttons. The frame after it lets the
  // removal take effect before the lookup.
  builder.AddKX2019NavBar(pad, Json(R"({"shortcuts": []})"));
  Frames(1);
  EXPECT_EQ(pad->element()->Find("ActionContainer"), nullptr);
}

TEST_F(BuilderTest, ShortcutButtonsFollowTheGameSwitchWithinAFrame) {
  Connect(Handshake("kx2022"));
  UiScreen* pad = Build(R"({"__class": "KX_PhoneUiData", "shortcuts": )" + Entries(2, "S") + "}");
  auto buttons = pad->element()->Find("ActionContainer")->GetComponentsInChildren<ui::Button>();
  ASSERT_EQ(buttons.size(), 2u);
  // The switch starts on, so each of the three values is a change the buttons have to pick up in a
  // single frame. It is shared by all tests, and the fixture turns it back on at the end.
  for (bool enabled : {false, true, false}) {
    ShortcutModel::enabled = enabled;
    Frames(1);
    for (ui::Button* b : buttons) EXPECT_EQ(b->interactable(), enabled);
  }
}

TEST_F(BuilderTest, GameplaySetupGivesTheDanceViewWithAHeaderWithoutSettings) {
  Connect(Handshake("kx2019"));
  // The presence of gameplaySetup selects the dance view in place of the swipe pad. The slider's
  // knob comes from the pause action and the coach picture from coachImage.
  UiScreen* view = Build(R"({"__class": "KX_PhoneUiData", "gameplaySetup": {"coachImage": "local://placeholders/coach_2",
      "pauseSlider": {"actions": [{"__class": "A", "title": "Pause now", "command": "{\"root\":{\"__class\":\"P\"}}"}]}}})");
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->element()->FindDeep("SwipeContainer"), nullptr);
  EXPECT_NE(view->element()->GetComponentInChildren<DanceView>(), nullptr);
  EXPECT_FALSE(HeaderOf(view)->openSettings->element()->activeSelf());
  EXPECT_NE(view->element()->FindDeep("Knob"), nullptr);
  EXPECT_NE(view->element()->FindDeep("CoachImage"), nullptr);
}

TEST_F(BuilderTest, FirstUseStepAndHintComeFromTheSetup) {
  Connect(Handshake("kx2021"));
  struct Case {
    const char* ftue;
    bool armed;
    // The step is written once as 2.0 to show that a decimal number is accepted. Steps 1 and 3
    // leave the axis unarmed, and a missing text hides the hint just as an empty one does.
    bool hintShown;
  } cases[] = {{R"({"infoText": "Swipe!", "currentStep": 2.0})", true, true},
               {R"({"infoText": "", "currentStep": 1})", false, false},
               {R"({"currentStep": 3})", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ftue);
    UiScreen* pad = Build(std::string(R"({"__class": "KX_PhoneUiData", "ftueSetup": )") + c.ftue + "}");
    auto* surface = pad->element()->FindDeep("SwipeContainer")->GetComponent<SwipeInfos>();
    EXPECT_EQ(surface->FTUEAxis, c.armed);
    EXPECT_EQ(surface->infoText->element()->activeSelf(), c.hintShown);
  }
}

TEST_F(BuilderTest, WaitingScreensBlockTouchesOnlyWhenDisabledAndHaveAHeaderForNewerWizardChoices) {
  // There is no connection here, so the header depends on the stored console choice and not on a
  // handshake.
  MakeManager();
  struct Case {
    int storedVersion;  // -1: never chosen
    const char* cls;
    bool header;
    // The two results are independent: the header follows the stored version, and blocking follows
    // the class. Thus 2018 with the disabled class blocks touches without having a header.
    bool blocks;
  } cases[] = {{-1, "KX_SimplePhoneUiData", true, false},
               {2017, "KX_SimplePhoneUiData", false, false},
               {2019, "KX_DisabledScreenPhoneUiData", true, true},
               {2018, "KX_DisabledScreenPhoneUiData", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.storedVersion) + " " + c.cls);
    // The stored choice outlives a pass of the loop, so each case must write or delete it.
    // Deleting matters because "never chosen" is the absence of the key, not a particular number.
    if (c.storedVersion < 0) {
      platform::PlayerPrefs::Instance().DeleteKey(PrefKeys::ChooseYourConsole);
    } else {
      platform::PlayerPrefs::Instance().SetInt(PrefKeys::ChooseYourConsole, c.storedVersion);
    }
    UiScreen* s = Build(std::string(R"({"__class": ")") + c.cls + R"(", "displayText": "Look at the TV"})");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(HeaderOf(s) != nullptr, c.header);
    if (HeaderOf(s)) {
      // A waiting screen has no navigation entry, so its header must not offer a working back
      // button.
      EXPECT_FALSE(HeaderOf(s)->backButton->interactable());
    }
    EXPECT_EQ(s->element()->Find("Background")->GetComponent<ui::Graphic>()->raycastTarget, c.blocks);
    auto* waiting = s->element()->GetComponentInChildren<WaitingScreenController>();
    EXPECT_EQ(waiting->WaitingMessageText->text(), "Look at the TV");
  }
  // A class the builder does not know yields no screen, rather than an empty one.
  EXPECT_EQ(Build(R"({"__class": "KX_SomethingElse"})"), nullptr);
}

TEST_F(BuilderTest, OlderGamesPreferTheLobbyAndStackNavigationItems) {
  Connect(Handshake("kx2017"));
  // The setup offers both a carousel and a lobby, to make the builder choose between them. Its
  // three navigation entries and two shortcuts are used by the checks further down.
  UiScreen* s = Build(R"({"__class": "KX_PhoneUiData", "mainCarousel": {"rows": []}, "lobbySetup": {},
                          "navigationBar": )" + Entries(3, "N") + R"(, "shortcuts": )" + Entries(2, "S") + "}");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->element()->FindDeep("SwipeContainer"), nullptr);
  EXPECT_EQ(HeaderOf(s), nullptr);
  std::vector<NavigationItem*> items = s->element()->GetComponentsInChildren<NavigationItem>();
  ASSERT_EQ(items.size(), 3u);
  // Entry k sits at (2k + 1) times the template's height offset.
  std::map<std::string, float> yOf;
  // Keyed by title so that the check does not depend on the order in which the items are found.
  // With an offset of -60 the factors 1, 3 and 5 give -60, -180 and -300.
  for (NavigationItem* item : items) yOf[item->BackBtn->Title()] = ui::RectOf(item->element())->anchoredPosition().y;
  EXPECT_EQ(yOf, (std::map<std::string, float>{{"N0", -60}, {"N1", -180}, {"N2", -300}}));
  for (NavigationItem* item : items) {
    // Only the first entry acts as back and becomes the screen's back button, though all three
    // carry the left arrow.
    const bool first = item->BackBtn->Title() == "N0";
    EXPECT_EQ(item->BackBtn->IsBack, first);
    if (first) {
      EXPECT_EQ(s->backButton.Get(), item->BackBtn->button());
    }
    EXPECT_EQ(item->BackBtn->IconUrl(), ConsoleScreenBuilder::kLeftArrowIcon);
  }
  // The list has four fixed slots, and the search includes inactive ones. Two entries fill slots 0
  // and 1, so slot 1 is the last one shown and slot 2 the first one hidden.
  std::vector<SimpleButton*> shortcuts = s->element()->FindDeep("ShortcutList")->GetComponentsInChildren<SimpleButton>(true);
  ASSERT_EQ(shortcuts.size(), 4u);
  EXPECT_TRUE(shortcuts[1]->element()->activeSelf());
  EXPECT_EQ(shortcuts[1]->IconUrl(), ConsoleScreenBuilder::kRightArrowIcon);
  EXPECT_FALSE(shortcuts[2]->element()->activeSelf());
}

TEST_F(BuilderTest, CaptureRulesLetSwipesThroughTheTransitionOverlayOfPopupsOnly) {
  MakeManager();
  // The overlay and the plain element differ only in name, so the popup rule must recognise the
  // overlay by it. The panel is told apart by its tag.
  Element* overlay = ui::CreateUiElement(canvas->element(), "TransitionOverlay");
  Element* blocker = ui::CreateUiElement(canvas->element(), "Panel");
  blocker->SetTag("BlockMobileGesture");
  Element* plain = ui::CreateUiElement(canvas->element(), "Plain");
  using R = ui::CaptureResult;
  EXPECT_EQ(ConsoleScreenBuilder::CaptureGestureHandlerPopup(overlay), R::No);
  EXPECT_EQ(ConsoleScreenBuilder::CaptureGestureHandlerPopup(blocker), R::Yes);
  EXPECT_EQ(ConsoleScreenBuilder::CaptureGestureHandlerPopup(plain), R::NoOpinion);
  // Outside popups the overlay's name has no special meaning and it gets the same answer as a
  // plain element, while the blocking tag counts under both rules.
  EXPECT_EQ(ConsoleScreenBuilder::CaptureGestureHandlerNotPopup(overlay), R::NoOpinion);
  EXPECT_EQ(ConsoleScreenBuilder::CaptureGestureHandlerNotPopup(blocker), R::Yes);
}

}  // namespace
}  // namespace kx::testing
