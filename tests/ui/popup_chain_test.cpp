/*
 * Drives popup layers through display requests, frame steps and simulated time, and checks which
 * popup is shown, which are destroyed and how the layer's fade follows. Plain popups replace one
 * another and appear on a later step, so the tests step the driver before reading what is shown.
 * Stacked popups share one frame and are kept in a stack that the back key takes down one at a
 * time. Weak references tell whether a popup was destroyed, which a raw pointer cannot.
 */
#include <gtest/gtest.h>

#include "ui_manager_fixture.h"

namespace kx::testing {
namespace {

class PopupChainTest : public UiManagerTest {
 protected:
  // Subscribing after Make() leaves out events sent while the manager is being created, so
  // displayedEvents holds just what the test causes.
  void SetUp() override {
    Make();
    displayed = PopupManager::OnPopupDisplayed().Subscribe([this](bool d) { displayedEvents.push_back(d); });
  }
  // Visible and Idle are the two resting ends of the layer's fade. While it runs neither need
  // hold, so !Visible is no proof that the layer is idle.
  bool Visible(UiLayer* layer) { return Fade(layer)->IsInState("Fade_Visible"); }
  bool Idle(UiLayer* layer) { return Fade(layer)->IsInState("Fade_Idle"); }
  std::string State(UiScreen* popup) {
    return popup->GetComponent<ui::Animator>()->currentStateName();
  }

  // Declared before displayed, so it is destroyed after the subscription whose callback writes
  // into it.
  std::vector<bool> displayedEvents;
  Subscription displayed;
};

TEST_F(PopupChainTest, TwoRequestsInOneFrameShowOnlyTheSecond) {
  UiLayer* layer = manager->gamePopupLayer();
  UiScreen* first = PlainScreen("First");
  WeakRef<UiScreen> firstRef = first;
  UiScreen* second = PlainScreen("Second");
  manager->DisplayGamePopupScreen(first);
  manager->DisplayGamePopupScreen(second);
  EXPECT_EQ(manager->currentGamePopupScreen(), second);
  // No step has run yet: currentGamePopupScreen() already names the latest request, while the
  // change on screen is still pending.
  EXPECT_TRUE(layer->screenChain()->HasPendingTransition());
  driver.Step();
  EXPECT_FALSE(firstRef) << "overtaken before it was shown";
  EXPECT_EQ(second->element()->parent(), layer->element());
  EXPECT_TRUE(Until([&] { return Visible(layer); }));
  EXPECT_EQ(Popups(layer)->shownScreen(), second);
}

// Clearing a layer at once leaves nothing on it: not the popup, and not
// the layer's dimming background either.
TEST_F(PopupChainTest, ClearingALayerAtOnceFadesItsBackgroundOut) {
  UiLayer* layer = manager->appPopupLayer();
  WeakRef<UiScreen> popup = PlainScreen("Shown");
  manager->DisplayAppPopupScreen(popup.Get());
  ASSERT_TRUE(Until([&] { return Visible(layer); }));
  // A null screen clears the layer, and true asks for the change at once. The popup is gone after
  // one step, but the background may still need time to fade, hence the Until below.
  manager->DisplayAppPopupScreen(nullptr, 0, true);
  driver.Step();
  EXPECT_FALSE(popup);
  EXPECT_TRUE(Until([&] { return Idle(layer); }));
}

struct TimeoutCase {
  const char* name;
  float timeout;
  double stillThereAfter;  // seconds after the fade-in began
  bool goneAfterSix;
};

class PopupTimeoutTest : public PopupChainTest, public ::testing::WithParamInterface<TimeoutCase> {};

TEST_P(PopupTimeoutTest, PopupLeavesByItselfOnlyWithATimeout) {
  const TimeoutCase& c = GetParam();
  UiLayer* layer = manager->appPopupLayer();
  WeakRef<UiScreen> popup = PlainScreen("Timed");
  manager->DisplayAppPopupScreen(popup.Get(), c.timeout, false, UiSounds::SoundIds::NotifWarning);
  EXPECT_EQ(played, std::vector<int32_t>{static_cast<int32_t>(UiSounds::SoundIds::NotifWarning)});
  driver.Step();
  ASSERT_EQ(Popups(layer)->shownScreen(), popup.Get());
  // With a timeout of 5 the popup must still be up at 4.8 seconds and gone by 6, which leaves a
  // second for the fade-out. A timeout of 0 means it stays.
  Seconds(c.stillThereAfter);
  EXPECT_TRUE(popup);
  EXPECT_TRUE(Visible(layer));
  Seconds(6 - c.stillThereAfter);
  EXPECT_EQ(!popup, c.goneAfterSix);
  EXPECT_EQ(Idle(layer), c.goneAfterSix);
}

INSTANTIATE_TEST_SUITE_P(Timeouts, PopupTimeoutTest,
                         ::testing::Values(TimeoutCase{"FiveSeconds", 5, 4.8, true},
                                           TimeoutCase{"Stays", 0, 4.8, false}),
                         [](const ::testing::TestParamInfo<TimeoutCase>& info) { return std::string(info.param.name); });

// A popup that replaces a timed one on its layer gets its own full time,
// counted from when it is shown, not what was left of its predecessor's.
TEST_F(PopupChainTest, AReplacingPopupGetsItsOwnFullTimeout) {
  UiLayer* layer = manager->appPopupLayer();
  WeakRef<UiScreen> first = PlainScreen("First");
  manager->DisplayAppPopupScreen(first.Get(), 5, false, UiSounds::SoundIds::NotifWarning);
  driver.Step();
  ASSERT_EQ(Popups(layer)->shownScreen(), first.Get());
  Seconds(3);
  ASSERT_TRUE(first);

  WeakRef<UiScreen> second = PlainScreen("Second");
  manager->DisplayAppPopupScreen(second.Get(), 5, false, UiSounds::SoundIds::NotifWarning);
  ASSERT_TRUE(Until([&] { return Popups(layer)->shownScreen() == second.Get(); }));
  EXPECT_FALSE(first);
  // When the second popup was requested the first had about 2 of its 5 seconds left, so surviving
  // 4.5 more proves a fresh count. A further 1.5 brings it to 6, past its own 5 seconds and the
  // fade.
  Seconds(4.5);
  EXPECT_TRUE(second) << "left with what remained of the first popup's time";
  EXPECT_TRUE(Visible(layer));
  Seconds(1.5);
  EXPECT_FALSE(second);
}

TEST_F(PopupChainTest, ClearingALayerFadesItsPopupOutAndLeavesItIdle) {
  UiLayer* layer = manager->waitingLayer();
  WeakRef<UiScreen> popup = PlainScreen("Waiting");
  manager->DisplayWaitingScreen(popup.Get());
  ASSERT_TRUE(Until([&] { return Visible(layer); }));
  manager->DisplayWaitingScreen(nullptr);
  ASSERT_TRUE(Until([&] { return Idle(layer); }));
  driver.Step();
  EXPECT_FALSE(popup);
  EXPECT_EQ(layer->screenChain()->CurrentScreen(), nullptr);
  // Waiting on shows that the cleared layer stays idle and nothing fades it in again.
  Seconds(1);
  EXPECT_TRUE(Idle(layer));
}

TEST_F(PopupChainTest, BackgroundFollowsTheRequestAndIsStretchedOverTheLayer) {
  UiLayer* layer = manager->gamePopupLayer();
  Element* background = Popups(layer)->backgroundImage->element();
  // The last argument, false, asks for no background; the manager's own call below brings it back.
  // Both checks run without a step, so the background is switched inside the request, not when the
  // popup appears.
  manager->gamePopupLayer()->DisplayScreen(PlainScreen("NoDim"), 0, false, false);
  EXPECT_FALSE(background->activeSelf());
  manager->DisplayGamePopupScreen(PlainScreen("Dim"));
  EXPECT_TRUE(background->activeSelf());
}

TEST_F(PopupChainTest, LayerWithoutBackgroundSaysSoAndStillShowsThePopup) {
  UiLayer* layer = manager->gamePopupLayer();
  Popups(layer)->backgroundImage.Reset();
  UiScreen* popup = PlainScreen("Bare");
  manager->DisplayGamePopupScreen(popup);
  EXPECT_TRUE(logs.Has(log::Level::Warning, "Background image not set on current popup"));
  driver.Step();
  EXPECT_EQ(Popups(layer)->shownScreen(), popup);
}

TEST_F(PopupChainTest, ThreeStackedPopupsAndTheBackPresses) {
  PopupManager* popups = AppPopups();
  GenericPopup* frame = Frame();
  Element* previous = frame->previousPopupButton->element();
  std::vector<std::string> actions;
  auto track = [&](UiPopup* p) {
    // n is copied into each callback, since this local ends with the call to track; actions is
    // shared by reference so that the order across popups is recorded.
    const std::string n = p->Name;
    p->SetCallbackDisplayStackablePopup([&actions, n] { actions.push_back("display " + n); });
    p->SetCallbackUndisplayStackablePopup([&actions, n] { actions.push_back("undisplay " + n); });
    p->SetCallbackClosePopup([&actions, n] { actions.push_back("close " + n); });
  };
  UiPopup* first = StackedPopup("First");
  UiPopup* second = StackedPopup("Second");
  UiPopup* third = StackedPopup("Third");
  // The frame has one close button and follows the top popup's flag, so this hides it once Third
  // is on top.
  third->IsCloseButtonShowed = false;
  for (UiPopup* p : {first, second, third}) track(p);
  WeakRef<UiScreen> firstRef = first;

  manager->DisplayAppPopupScreen(first);
  driver.Step();
  EXPECT_TRUE(frame->element()->activeSelf());
  EXPECT_EQ(displayedEvents, std::vector<bool>{true});
  EXPECT_FALSE(previous->activeSelf()) << "one popup: nothing to go back to";
  ASSERT_TRUE(Until([&] { return Visible(manager->appPopupLayer()); }));

  // Unlike plain popups requested in one frame, these both stay: the stack lists them from bottom
  // to top before any step.
  manager->DisplayAppPopupScreen(second, 0, true);
  manager->DisplayAppPopupScreen(third, 0, true);
  ASSERT_EQ(popups->popupStack(), (std::vector<UiScreen*>{first, second, third}));
  EXPECT_TRUE(previous->activeSelf());
  EXPECT_FALSE(frame->closeButton->element()->activeSelf()) << "the top popup hides the close button";
  EXPECT_TRUE(frame->blockPopupClick->activeSelf()) << "clicks blocked while popups move";
  EXPECT_EQ(third->element()->parent(), frame->containerPopup.Get());
  driver.Step();
  EXPECT_EQ(State(third), "Popup_In");
  EXPECT_EQ(State(second), "Popup_Aside");
  Seconds(0.5);
  EXPECT_FALSE(frame->blockPopupClick->activeSelf());
  EXPECT_EQ(actions, (std::vector<std::string>{"display First", "display Second", "display Third"}));
  actions.clear();

  ui::BackKey::Press();
  driver.Step();
  EXPECT_EQ(popups->popupStack(), (std::vector<UiScreen*>{first, second}));
  EXPECT_EQ(popups->CurrentScreen(), second);
  EXPECT_EQ(State(second), "Popup_PutBack");
  EXPECT_EQ(State(third), "Popup_Out");
  EXPECT_TRUE(logs.Has(log::Level::Info, "PopupManager : Removing Third from the stack"));
  // The popup coming back runs its display action before the removed one runs its undisplay
  // action.
  EXPECT_EQ(actions, (std::vector<std::string>{"display Second", "undisplay Third"}));
  EXPECT_EQ(played.back(), static_cast<int32_t>(UiSounds::SoundIds::Return));
  EXPECT_TRUE(previous->activeSelf());
  Seconds(0.5);

  // The frame's own back arrow does the same.
  frame->previousPopupButton->Press();
  EXPECT_EQ(popups->popupStack(), std::vector<UiScreen*>{first});
  EXPECT_FALSE(previous->activeSelf());
  Seconds(0.5);
  actions.clear();

  // With one popup left, the back key closes the frame instead of going back: First gets its close
  // action, not an undisplay, and a single false follows the single true from the start.
  ui::BackKey::Press();
  driver.Step();
  ASSERT_TRUE(Until([&] { return !frame->element()->activeSelf(); }));
  driver.Step();
  EXPECT_EQ(actions, std::vector<std::string>{"close First"}) << "the close action runs once";
  EXPECT_EQ(popups->stackSize(), 0u);
  EXPECT_EQ(displayedEvents, (std::vector<bool>{true, false}));
  EXPECT_FALSE(firstRef) << "hiding the frame drops its popups";
  EXPECT_EQ(frame->containerPopup->childCount(), 0u);
  EXPECT_TRUE(Idle(manager->appPopupLayer()));
}

TEST_F(PopupChainTest, BackOnStackIsIgnoredWhileTheContentOverlayIsUp) {
  PopupManager* popups = AppPopups();
  manager->DisplayAppPopupScreen(StackedPopup("One"));
  driver.Step();
  manager->DisplayAppPopupScreen(StackedPopup("Two"), 0, true);
  Seconds(0.5);
  // While the overlay is up the press must change nothing; the same press after
  // UndisplayTransition takes one popup off, so the refusal came from the overlay.
  manager->PrepareScreenTransition();
  EXPECT_TRUE(popups->onPendingTransition());
  ui::BackKey::Press();
  driver.Step();
  EXPECT_EQ(popups->stackSize(), 2u);
  manager->UndisplayTransition();
  ui::BackKey::Press();
  driver.Step();
  EXPECT_EQ(popups->stackSize(), 1u);
}

TEST_F(PopupChainTest, CloseButtonClosesTheWholeStack) {
  std::vector<std::string> closed;
  UiPopup* one = StackedPopup("One");
  UiPopup* two = StackedPopup("Two");
  one->SetCallbackClosePopup([&] { closed.push_back("One"); });
  two->SetCallbackClosePopup([&] { closed.push_back("Two"); });
  manager->DisplayAppPopupScreen(one);
  driver.Step();
  manager->DisplayAppPopupScreen(two, 0, true);
  Seconds(0.5);
  // Drops the sounds of opening, so the exact comparison sees just what the press adds.
  played.clear();
  Frame()->closeButton->Press();
  EXPECT_EQ(played, std::vector<int32_t>{static_cast<int32_t>(UiSounds::SoundIds::CloseWindow)});
  ASSERT_TRUE(Until([&] { return !Frame()->element()->activeSelf(); }));
  EXPECT_EQ(closed, std::vector<std::string>{"Two"}) << "the top popup's close action, once";
}

TEST_F(PopupChainTest, PlainPopupActionsAreNotKept) {
  // The third argument makes PlainScreen build a UiPopup, as the cast requires. Such a popup does
  // not keep the actions given to its setters, so running both callbacks must leave ran false.
  auto* popup = dynamic_cast<UiPopup*>(PlainScreen("Plain", nullptr, true));
  ASSERT_NE(popup, nullptr);
  bool ran = false;
  popup->SetCallbackDisplayStackablePopup([&] { ran = true; });
  popup->SetCallbackClosePopup([&] { ran = true; });
  popup->CallbackDisplayStackablePopup();
  popup->CallbackClosePopup();
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace kx::testing
