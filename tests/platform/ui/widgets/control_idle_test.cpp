#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "platform/ui/ui_fixture.h"

namespace kx::ui::testing {
namespace {

constexpr double kNever = std::numeric_limits<double>::infinity();

// Controls on a still screen let the frame loop sleep; whatever they would
// act on in their next frame step keeps it awake.
class ControlIdleTest : public UiTest {
 protected:
  template <class T>
  T* Control(const char* name) {
    Element* e = Box(root(), name, {0, 0}, {400, 120})->element();
    e->AddComponent<Image>();
    return e->AddComponent<T>();
  }
  void Settle() { driver.StepSeconds(0.3); }
  double Idle() { return engine.SecondsToNextFrame(); }
};

TEST_F(ControlIdleTest, ButtonIdlesUnlessItsShownStateIsStale) {
  auto* button = Control<Button>("Button");
  Element* locked = CreateUiElement(root(), "Locked");
  auto* group = locked->AddComponent<CanvasGroup>();
  group->interactable = false;
  Settle();
  ASSERT_EQ(Idle(), kNever);

  struct Case {
    const char* what;
    std::function<void()> change;
    SelectionState settled;
  };
  PointerEventData finger = PointerAt(RectOf(button->element())->worldRect().center());
  const Case cases[] = {
      {"a press in progress", [&] { button->OnPointerDown(finger); }, SelectionState::Pressed},
      {"the press released", [&] { button->OnPointerUp(finger); }, SelectionState::Normal},
      {"moved under a locked group", [&] { button->element()->SetParent(locked); }, SelectionState::Disabled},
      {"the group unlocked", [&] { group->interactable = true; }, SelectionState::Normal},
      {"the group locked again", [&] { group->interactable = false; }, SelectionState::Disabled},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.change();
    EXPECT_EQ(Idle(), 0);
    Settle();
    EXPECT_EQ(button->currentSelectionState(), c.settled);
    if (c.settled != SelectionState::Pressed) {
      EXPECT_EQ(Idle(), kNever);
    }
  }
}

TEST_F(ControlIdleTest, ButtonFollowsAGroupLockedWhileTheLoopSleeps) {
  // The lock is read, not announced: a sleeping loop must still show it.
  auto* button = Control<Button>("Button");
  auto* group = root()->AddComponent<CanvasGroup>();
  RunSleeping(engine, driver, 2);
  group->interactable = false;
  RunSleeping(engine, driver, 0.5);
  EXPECT_EQ(button->currentSelectionState(), SelectionState::Disabled);
  EXPECT_EQ(Idle(), kNever);
}

TEST_F(ControlIdleTest, FocusedInputFieldKeepsFramesForItsCaret) {
  auto* field = Control<InputField>("Field");
  Element* label = Box(field->element(), "Text", {0, 0}, {380, 100})->element();
  field->textComponent = WeakRef<Text>(label->AddComponent<Text>());
  Settle();
  EXPECT_EQ(Idle(), kNever);
  field->ActivateInputField();
  Settle();
  EXPECT_EQ(Idle(), 0) << "the caret blinks";
  field->DeactivateInputField();
  Settle();
  EXPECT_EQ(Idle(), kNever);
}

// A 400 x 400 viewport with a 400 x 1200 list pinned to its top.
class ScrollIdleTest : public ControlIdleTest {
 protected:
  ScrollIdleTest() {
    RectTransform* view = Box(root(), "Scroll", {0, 0}, {400, 400});
    view->element()->AddComponent<Image>();
    scroll = view->element()->AddComponent<ScrollRect>();
    content = Box(view->element(), "Content", {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 1200});
    scroll->content = WeakRef<RectTransform>(content);
    scroll->horizontal = false;
    Settle();
  }
  ScrollRect* scroll;
  RectTransform* content;
};

TEST_F(ScrollIdleTest, ScrollAreaIdlesOnlyAtRest) {
  ASSERT_EQ(Idle(), kNever);

  // Dragged: frames run while the finger is down, even when it holds still.
  PointerEventData e = PointerAt({540, 1170});
  scroll->OnInitializePotentialDrag(e);
  scroll->OnBeginDrag(e);
  for (int i = 1; i <= 6; ++i) {
    e.position.y = 1170 + 40.0f * static_cast<float>(i);
    scroll->OnDrag(e);
    driver.Step();
  }
  driver.StepSeconds(0.2);
  EXPECT_EQ(Idle(), 0);
  e.position.y += 60;
  scroll->OnDrag(e);
  driver.Step();
  scroll->OnEndDrag(e);
  EXPECT_EQ(Idle(), 0) << "coasting";
  // Inertia runs its course on the sleeping loop as on a busy one.
  const int frames = RunSleeping(engine, driver, 4);
  EXPECT_GT(frames, 30);
  EXPECT_EQ(scroll->velocity(), Vector2());
  EXPECT_EQ(Idle(), kNever);

  // Moved by code: listeners hear of it in the next frame.
  int changes = 0;
  scroll->OnValueChanged.Subscribe(scroll, [&](Vector2) { ++changes; });
  content->SetAnchoredPositionY(100);
  EXPECT_EQ(Idle(), 0);
  RunSleeping(engine, driver, 1);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(Idle(), kNever);

  // Left past its top (a resize, a layout): it springs back.
  content->SetAnchoredPositionY(-150);
  EXPECT_EQ(Idle(), 0);
  RunSleeping(engine, driver, 2);
  EXPECT_NEAR(content->anchoredPosition().y, 0, 0.5f);
  EXPECT_EQ(Idle(), kNever);

  // A scroll bar given later is hooked and sized in the next frame.
  Element* bar = Box(root(), "Bar", {300, 0}, {20, 400})->element();
  bar->AddComponent<Image>();
  scroll->verticalScrollbar = WeakRef<Scrollbar>(bar->AddComponent<Scrollbar>());
  EXPECT_EQ(Idle(), 0);
  Settle();
  EXPECT_EQ(Idle(), kNever);
}

}  // namespace
}  // namespace kx::ui::testing
