/*
 * Takes a screen change through its animated overlay, from the request to the swap. A requested
 * screen becomes the current one at once, but joins the content container only after the overlay
 * has reached its waiting state and one more frame has run, unless the caller skips the
 * transition. The fixture has already shown the landing screen when a test begins, and records
 * each change of the pending flag so that its order can be checked.
 */
#include <gtest/gtest.h>

#include "ui_manager_fixture.h"

namespace kx::testing {
namespace {

class TransitionChainTest : public UiManagerTest {
 protected:
  void SetUp() override {
    Make();
    transitions = manager->transitionManager();
    ASSERT_NE(transitions, nullptr);
    // Subscribed after Make(), so events from starting up are not recorded and `pendingEvents`
    // begins empty.
    pending = TransitionManager::OnPendingTransition().Subscribe([this](bool p) { pendingEvents.push_back(p); });
  }
  Element* Content() { return transitions->ContentContainer.Get(); }
  // Being current is not enough: a screen counts as shown once its element hangs under the content
  // container. Null counts as not shown.
  bool Shown(UiScreen* screen) { return screen && screen->element()->parent() == Content(); }

  TransitionManager* transitions = nullptr;
  std::vector<bool> pendingEvents;
  Subscription pending;
};

TEST_F(TransitionChainTest, StartShowsTheLandingAtOnceAndRecordsIt) {
  UiScreen* landing = manager->CurrentUiScreen();
  ASSERT_NE(landing, nullptr);
  EXPECT_EQ(landing->Name, "LandingScreen");
  EXPECT_TRUE(Shown(landing));
  EXPECT_FALSE(transitions->HasPendingTransition());
  EXPECT_TRUE(engine.application().neverSleep);
  EXPECT_TRUE(engine.application().allowedOrientations.portraitUpsideDown);
  EXPECT_FLOAT_EQ(ScreenModel::Width, 1080);
  EXPECT_FLOAT_EQ(ScreenModel::Height, 2340);
}

TEST_F(TransitionChainTest, NewScreenSwapsInOnlyOnceTheOverlayCoversTheScreen) {
  // The weak reference turns false when the screen is destroyed, so its lifetime can be tested
  // without touching a dead pointer.
  WeakRef<UiScreen> landing = manager->CurrentUiScreen();
  UiScreen* next = PlainScreen("Next");
  manager->DisplayUIScreen(next);
  EXPECT_TRUE(transitions->HasPendingTransition());
  EXPECT_TRUE(transitions->transitionInSoundPlayed());
  EXPECT_EQ(pendingEvents, std::vector<bool>{true});
  EXPECT_EQ(transitions->CurrentScreen(), next);
  EXPECT_FALSE(Shown(next));

  ASSERT_TRUE(Until([&] { return transitions->overlay->IsInState("Transition_Wait"); }));
  EXPECT_TRUE(landing) << "the old screen stays until the overlay covers it";
  // The covered state is seen first and the swap follows in the next frame, so this step lies
  // between the two sets of checks.
  driver.Step();
  EXPECT_TRUE(Shown(next));
  EXPECT_FALSE(transitions->HasPendingTransition());
  EXPECT_EQ(pendingEvents, (std::vector<bool>{true, false}));
  EXPECT_FALSE(landing);
  // The overlay then reveals the new screen.
  EXPECT_TRUE(Until([&] { return transitions->overlay->IsInState("Transition_Idle"); }));
}

TEST_F(TransitionChainTest, SkipTransitionReplacesInTheSameCall) {
  WeakRef<UiScreen> landing = manager->CurrentUiScreen();
  UiScreen* next = PlainScreen("Next");
  manager->DisplayUIScreen(next, true);
  EXPECT_TRUE(Shown(next));
  EXPECT_FALSE(transitions->HasPendingTransition());
  driver.Step();
  EXPECT_FALSE(landing);
  EXPECT_FALSE(transitions->overlay->IsInState("Transition_In"));
}

TEST_F(TransitionChainTest, ScreenRequestedWhileAnotherWaitsReplacesItUnseen) {
  UiScreen* first = PlainScreen("First");
  WeakRef<UiScreen> firstRef = first;
  manager->DisplayUIScreen(first);
  Frames(3);
  UiScreen* second = PlainScreen("Second");
  manager->DisplayUIScreen(second);
  EXPECT_EQ(transitions->CurrentScreen(), second);
  bool firstEverShown = false;
  ASSERT_TRUE(Until([&] {
    // Sampled before each step, so that even one frame of the first screen would be noticed. The
    // reference is tested first because that screen is destroyed while the loop runs.
    firstEverShown = firstEverShown || (firstRef && Shown(firstRef.Get()));
    return Shown(second);
  }));
  EXPECT_FALSE(firstEverShown);
  EXPECT_FALSE(firstRef);
  EXPECT_EQ(manager->CurrentUiScreen(), second);
}

TEST_F(TransitionChainTest, PreparedOverlayStaysUntilReleased) {
  manager->PrepareScreenTransition();
  // No screen is waiting here, so nothing but the explicit call below may lift the overlay,
  // however long it stays.
  Seconds(2);
  EXPECT_TRUE(transitions->overlay->IsInState("Transition_Wait"));
  EXPECT_TRUE(transitions->HasPendingTransition());
  EXPECT_TRUE(played.empty()) << "preparing plays no sound";
  manager->UndisplayTransition();
  EXPECT_FALSE(transitions->HasPendingTransition());
  EXPECT_FALSE(transitions->transitionInSoundPlayed());
  EXPECT_TRUE(Until([&] { return transitions->overlay->IsInState("Transition_Idle"); }));
}

TEST_F(TransitionChainTest, BackKeyDuringATransitionDoesNothing) {
  int backClicks = 0;
  manager->DisplayUIScreen(PlainScreen("WithBack", &backClicks), true);
  driver.Step();
  manager->PrepareScreenTransition();
  ui::BackKey::Press();
  Frames(2);
  EXPECT_EQ(backClicks, 0);
  manager->UndisplayTransition();
  // A total of exactly one click shows that the press made during the transition was dropped, not
  // kept for later.
  ui::BackKey::Press();
  driver.Step();
  EXPECT_EQ(backClicks, 1);
}

}  // namespace
}  // namespace kx::testing
