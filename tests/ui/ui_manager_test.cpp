/*
 * Feeds JSON messages to the console session and follows them through the screen manager to the
 * layers, the screens and the commands sent back. The manager listens to the session's events, has
 * a fake builder turn the setup data into a screen, displays it on the content, game popup or
 * waiting layer, and then passes the input setup on to it. Tests on ConsoleUiTest start with the
 * manager made and the builder attached, while those on UiManagerTest call Make() themselves, so
 * that they can prepare things before the start.
 */
#include <gtest/gtest.h>

#include "app/core/pref_keys.h"
#include "ui/command_events.h"
#include "ui/ui_statistics_hooks.h"
#include "ui_manager_fixture.h"

namespace kx::testing {
namespace {

class ConsoleUiTest : public UiManagerTest {
 protected:
  void SetUp() override {
    Make();
    manager->SetConsoleScreenBuilder(&builder);
  }
  // The builder is a member of this class and is destroyed before the base fixture's engine, so
  // the manager must let go of it here. A test that has destroyed the manager sets the pointer to
  // null to skip this.
  void TearDown() override {
    if (manager) manager->SetConsoleScreenBuilder(nullptr);
  }
  FakeCarousel* CarouselOf(UiScreen* screen) { return screen->GetComponent<FakeCarousel>(); }
  // Null while nothing covers the phone.
  UiScreen* Waiting() { return manager->waitingLayer()->screenChain()->CurrentScreen(); }

  FakeConsoleBuilder builder;
};

TEST_F(ConsoleUiTest, InterfaceMessageDisplaysItsScreenThenAppliesItsInputSetup) {
  session->UIMessageReceived(Json(R"({
    "__class": "KX_PhoneUiSetupData",
    "setupData": {"__class": "KX_PhoneUiData", "name": "Carousel"},
    "inputSetup": {"isEnabled": true, "carouselPosSetup": {"rowIndex": 2, "itemIndex": 3, "actionIndex": 1}}})"));
  ASSERT_EQ(builder.builds.size(), 1u);
  EXPECT_FALSE(builder.builds[0].isPopup);
  // The new screen is already current although its transition is still pending. The input setup
  // relies on this: applied before the display, its position {2, 3, 1} would have gone to the
  // landing screen.
  UiScreen* screen = manager->CurrentUiScreen();
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->Name, "Carousel");
  EXPECT_EQ(manager->transitionManager()->CurrentScreen(), screen) << "displayed with a transition";
  EXPECT_TRUE(manager->transitionManager()->HasPendingTransition());
  EXPECT_EQ(CarouselOf(screen)->focus, (std::vector<std::vector<int32_t>>{{2, 3, 1}}));
}

TEST_F(ConsoleUiTest, PopupMessageGoesToTheGamePopupLayerAndSetupsTargetIt) {
  session->UIMessageReceived(Json(R"({"setupData": {"__class": "KX_PhoneUiData", "name": "Pop"}, "isPopup": true,
                                      "inputSetup": {"isEnabled": true, "applyOnPopup": true}})"));
  UiScreen* popup = manager->currentGamePopupScreen();
  ASSERT_NE(popup, nullptr);
  EXPECT_TRUE(builder.builds[0].isPopup);
  EXPECT_EQ(manager->gamePopupLayer()->screenChain()->CurrentScreen(), popup);
  EXPECT_EQ(CarouselOf(popup)->focus, (std::vector<std::vector<int32_t>>{{0, 0, 0}})) << "missing position reads 0";
  EXPECT_EQ(manager->CurrentUiScreen()->Name, "LandingScreen");

  // The popup's carousel receives the switch while the landing screen stays current underneath.
  session->OnEnableCarousel.Raise(false, true);
  EXPECT_EQ(CarouselOf(popup)->enabledCalls, std::vector<bool>{false});
}

TEST_F(ConsoleUiTest, UnknownSetupClassShowsNothing) {
  UiScreen* before = manager->CurrentUiScreen();
  session->UIMessageReceived(Json(R"({"setupData": {"__class": "Nope"}})"));
  // The fake builder records the request before it returns null, so one build is counted even
  // though no screen came of it.
  EXPECT_EQ(builder.builds.size(), 1u);
  EXPECT_EQ(manager->CurrentUiScreen(), before);
  EXPECT_FALSE(manager->transitionManager()->HasPendingTransition());
}

TEST_F(ConsoleUiTest, DisabledInputCoversThePhoneOnlyWithAKnownDisabledSetup) {
  // No disabledSetup known yet: the waiting layer stays as it is.
  session->SetupMessageReceived(Json(R"({"isEnabled": false})"));
  EXPECT_TRUE(builder.builds.empty());
  EXPECT_EQ(Waiting(), nullptr);

  // This message has no setup data, so it displays no new content. It supplies the disabled setup
  // and switches the input off together, and the screen that covers the phone is built from it.
  session->UIMessageReceived(Json(R"({"disabledSetup": {"__class": "KX_DisabledScreenPhoneUiData", "name": "Veil"},
                                      "inputSetup": {"isEnabled": false}})"));
  ASSERT_NE(Waiting(), nullptr);
  EXPECT_EQ(Waiting()->Name, "Veil");
  // Waits until the cover is fully visible, so that switching the input on again starts a complete
  // fade out. The cover leaves its layer one frame after the fade has reached idle.
  ASSERT_TRUE(Until([&] { return Fade(manager->waitingLayer())->IsInState("Fade_Visible"); }));

  session->SetupMessageReceived(Json(R"({"isEnabled": true})"));
  ASSERT_TRUE(Until([&] { return Fade(manager->waitingLayer())->IsInState("Fade_Idle"); }));
  driver.Step();
  EXPECT_EQ(Waiting(), nullptr);
}

TEST_F(ConsoleUiTest, ShortcutMessageRedecoratesTheCurrentScreen) {
  session->UIShortMessageReceived(Json(R"({"shortcuts": []})"));
  // The bar is added to the screen already on display; no new one is built for it.
  EXPECT_EQ(builder.navBars, std::vector<UiScreen*>{manager->CurrentUiScreen()});
}

TEST_F(ConsoleUiTest, KeyboardPopupClosesItsKeyboardOnlyWhenInputIsDisabled) {
  session->OnOpenPhoneKeyboard.Raise(true);
  EXPECT_EQ(builder.keyboards, std::vector<bool>{true});
  UiScreen* popup = manager->currentGamePopupScreen();
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(manager->gamePopupLayer()->screenChain()->CurrentScreen(), popup);
  auto* keyboard = popup->GetComponent<FakeKeyboard>();

  session->SetupMessageReceived(Json(R"({"isEnabled": true})"));
  EXPECT_EQ(keyboard->hidden, 0) << "input enabled: the player keeps typing";

  session->UIMessageReceived(Json(R"({"disabledSetup": {"__class": "KX_SimplePhoneUiData", "name": "Wait"},
                                      "inputSetup": {"isEnabled": false}})"));
  // Switching the input off does two things at once: it closes the open keyboard and covers the
  // phone with the waiting screen.
  EXPECT_EQ(keyboard->hidden, 1);
  ASSERT_NE(Waiting(), nullptr);
  EXPECT_EQ(Waiting()->Name, "Wait");
}

// The mapping a screen copies when it is built (as the console builder does).
struct CopiedMapping {
  std::map<SwipeDirection, UiManager::Action> dir;
  UiManager::Action tap;
  UiManager::Action longPress;
};

TEST_F(ConsoleUiTest, InputCollectionBindsDeclaredGesturesToTheirCommands) {
  // Each gesture's command is itself JSON text inside a string, hence the escaped quotes. VALID is
  // the tap command and not a direction, so it does not count towards the size of the map.
  session->InputParsing(Json(R"({"availableInput": {
    "RIGHT": "{\"root\":{\"__class\":\"R\"}}", "LEFT": "{\"root\":{\"__class\":\"L\"}}",
    "UP": "", "DOWN": "not json", "VALID": "{\"root\":{\"__class\":\"V\"}}"}})"));
  const auto& dir = manager->CallbackDir();
  EXPECT_EQ(dir.size(), 2u) << "UP empty and DOWN unreadable declare nothing";
  EXPECT_TRUE(logs.Contains("unreadable DOWN command"));
  dir.at(SwipeDirection::Right)();
  dir.at(SwipeDirection::Left)();
  EXPECT_EQ(sent, (std::vector<std::string>{R"({"root":{"__class":"R"}})", R"({"root":{"__class":"L"}})"}));
}

TEST_F(ConsoleUiTest, LongPressSwitchActsAtOnceAlsoOnAScreenBuiltEarlier) {
  session->InputParsing(Json(R"({"availableInput": {"VALID": "{\"v\":1}", "RIGHT": "{\"r\":1}"}})"));
  // Copied before the second message arrives, as a screen would do when it is built. The copies
  // keep the commands of the first message but look up the long-press switch when they are called,
  // which the steps below show.
  CopiedMapping built{manager->CallbackDir(), manager->CallbackTap(), manager->CallbackLongPress()};

  // A later input message changes only screens built afterwards.
  session->InputParsing(Json(R"({"availableInput": {"VALID": "{\"v\":2}"}})"));
  // The second message names no direction, and its mapping replaces the earlier one instead of
  // being merged with it.
  EXPECT_TRUE(manager->CallbackDir().empty());

  struct Step {
    bool longPress;
    std::vector<std::string> afterTap;
    std::vector<std::string> afterLongPress;
  };
  // One command serves both gestures, and the switch decides which of them sends it. While it is
  // off a tap sends and a long press does nothing; while it is on it is the other way round.
  const Step steps[] = {
      {false, {R"({"v":1})"}, {}},
      {true, {}, {R"({"v":1})"}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.longPress ? "long press on" : "long press off");
    session->OnLongPressEnabled.Raise(s.longPress);
    EXPECT_EQ(manager->LongPress(), s.longPress);
    sent.clear();
    built.tap();
    EXPECT_EQ(sent, s.afterTap);
    sent.clear();
    built.longPress();
    EXPECT_EQ(sent, s.afterLongPress);
  }
  sent.clear();
  // Swipes do not depend on the switch: the copied action still sends its first command with long
  // press on.
  built.dir.at(SwipeDirection::Right)();
  EXPECT_EQ(sent, std::vector<std::string>{R"({"r":1})"});
}

TEST_F(ConsoleUiTest, CommandButtonsAndThePauseSliderSendTheirCommandsUntilTeardown) {
  CommandEvents::OnPress().Raise(Json(R"({"press":1})"));
  CommandEvents::OnSlide().Raise(Json(R"({"slide":1})"));
  EXPECT_EQ(sent, (std::vector<std::string>{R"({"press":1})", R"({"slide":1})"}));
  // Shows that a handler was attached before the teardown, so that the zero counts afterwards mean
  // it was removed.
  EXPECT_EQ(session->OnUIMessageReceived.handlerCount(), 1u);

  Element::Destroy(manager->element());
  driver.Step();
  manager = nullptr;
  EXPECT_EQ(UiManager::Instance, nullptr);
  EXPECT_EQ(CommandEvents::OnPress().handlerCount(), 0u);
  EXPECT_EQ(CommandEvents::OnSlide().handlerCount(), 0u);
  // The session is a separate element and outlives the manager. A handler left on one of its
  // events would call into a destroyed object at the next message.
  for (size_t count : {session->OnUIMessageReceived.handlerCount(), session->OnShorcutNavMessageReceived.handlerCount(),
                       session->OnSetupMessageReceived.handlerCount(), session->OnInputMessageReceived.handlerCount(),
                       session->OnEnableCarousel.handlerCount(), session->OnOpenPhoneKeyboard.handlerCount(),
                       session->OnLongPressEnabled.handlerCount()}) {
    EXPECT_EQ(count, 0u);
  }
}

TEST_F(UiManagerTest, BackKeyActsOnTheTopmostLayerWithAScreen) {
  Make();
  int contentBack = 0;
  int popupBack = 0;
  manager->DisplayUIScreen(PlainScreen("Content", &contentBack), true);
  manager->DisplayAppPopupScreen(PlainScreen("AppPopup", &popupBack));
  driver.Step();
  ui::BackKey::Press();
  driver.Step();
  EXPECT_EQ(popupBack, 1);
  EXPECT_EQ(contentBack, 0);

  // Displaying null closes the popup, but it stays in the chain while it fades out. The key would
  // still go to it until the chain is empty, hence the wait.
  manager->DisplayAppPopupScreen(nullptr);
  ASSERT_TRUE(Until([&] { return manager->appPopupLayer()->screenChain()->CurrentScreen() == nullptr; }));
  ui::BackKey::Press();
  driver.Step();
  EXPECT_EQ(contentBack, 1);
  EXPECT_EQ(popupBack, 1);
}

TEST_F(UiManagerTest, SecondBackButtonReplacesTheFirstAndIsReported) {
  Make();
  int clicks = 0;
  // PlainScreen registers its own back button when it is given a counter, so the registration
  // below is the second one for this screen.
  UiScreen* screen = PlainScreen("Twice", &clicks);
  auto* other = ui::CreateUiElement(screen->element(), "Other")->AddComponent<ui::Button>();
  int otherClicks = 0;
  other->OnClick.Subscribe(screen, [&] { ++otherClicks; });
  screen->RegisterBackButton(other);
  EXPECT_TRUE(logs.Has(log::Level::Info, "A back button has already been assigned to this screen (Twice)"));
  screen->HandleBackButton();
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(otherClicks, 1);
}

TEST_F(UiManagerTest, InvertDirectionIsStoredAndTheStoreWins) {
  Make();
  EXPECT_FALSE(manager->InvertDirection());
  manager->SetInvertDirection(true);
  // The default of -1 tells a stored 0 from a missing entry, which matters for the last check of
  // this test.
  EXPECT_EQ(platform::PlayerPrefs::Instance().GetInt(PrefKeys::InverseAxis, -1), 1);
  EXPECT_TRUE(manager->InvertDirection());
  // Writes past the manager, straight to the store. The getter must follow, so it cannot be
  // answering from a copy of its own.
  platform::PlayerPrefs::Instance().SetInt(PrefKeys::InverseAxis, 0);
  EXPECT_FALSE(manager->InvertDirection());
  manager->SetInvertDirection(false);
  EXPECT_EQ(platform::PlayerPrefs::Instance().GetInt(PrefKeys::InverseAxis, -1), 0);
}

TEST_F(UiManagerTest, StatisticsHearOfStartScreensAndPauses) {
  std::vector<std::string> heard;
  // The hooks are set before Make(), because the launch and the landing screen are reported while
  // the manager starts.
  StatisticsHooks::LaunchTrackingSession = [&] { heard.push_back("launch"); };
  StatisticsHooks::NewCurrentScreen = [&](const std::string& name) { heard.push_back("screen " + name); };
  StatisticsHooks::SuspendTimers = [&] { heard.push_back("suspend"); };
  StatisticsHooks::ResumeTimers = [&] { heard.push_back("resume"); };
  Make();
  // No frame runs after this request, so "screen Next" is reported on the request itself and not
  // when the transition has finished.
  manager->DisplayUIScreen(PlainScreen("Next"));
  engine.SetPaused(true);
  engine.SetPaused(false);
  // The hooks are shared by the whole program and capture the local `heard` by reference. Left in
  // place, they would write to it after this test has returned.
  StatisticsHooks::LaunchTrackingSession = nullptr;
  StatisticsHooks::NewCurrentScreen = nullptr;
  StatisticsHooks::SuspendTimers = nullptr;
  StatisticsHooks::ResumeTimers = nullptr;
  EXPECT_EQ(heard, (std::vector<std::string>{"launch", "screen LandingScreen", "screen Next", "suspend", "resume"}));
}

TEST_F(UiManagerTest, AppOperationsUseTheirSoundsAndLayers) {
  Make();
  manager->ShowSettings(false);
  EXPECT_EQ(played, std::vector<int32_t>{static_cast<int32_t>(UiSounds::SoundIds::ConfigPanelOpen)});
  driver.Step();
  ASSERT_NE(AppPopups()->shownScreen(), nullptr);
  EXPECT_EQ(AppPopups()->shownScreen()->Name, "SettingsScreen");
  played.clear();
  // Closing must also drop a transition that was prepared but has no screen yet; otherwise the
  // overlay would stay over the app. The sound plays within the call, while the popup itself
  // leaves after its fade.
  manager->PrepareScreenTransition();
  manager->CloseCurrentScreen();
  EXPECT_EQ(played, std::vector<int32_t>{static_cast<int32_t>(UiSounds::SoundIds::CloseWindow)});
  EXPECT_FALSE(manager->transitionManager()->HasPendingTransition());
  EXPECT_EQ(AppPopups()->waitingScreen(), nullptr);
  ASSERT_TRUE(Until([&] { return AppPopups()->CurrentScreen() == nullptr; }));

  played.clear();
  manager->ShowControllerTutorial();
  EXPECT_TRUE(played.empty());
  driver.Step();
  EXPECT_EQ(AppPopups()->shownScreen()->Name, "ControllerTutorial");
}

}  // namespace
}  // namespace kx::testing
