// Between frames the console screens' parts tell the frame loop whether they
// need another one: only while their next update would change something.
#include <gtest/gtest.h>

#include <limits>
#include <optional>

#include "console_screens/buttons/simple_button.h"
#include "console_screens/console_screens_fixture.h"
#include "console_screens/header/header_in_game.h"
#include "console_screens/header/pause_slider.h"
#include "platform/ui/widgets/selectable.h"

namespace kx::testing {
namespace {

constexpr double kNever = std::numeric_limits<double>::infinity();

class IdleFramesTest : public ConsoleScreensTest {};

TEST_F(IdleFramesTest, AShortcutButtonNeedsAFrameOnlyUntilItFollowsTheModel) {
  struct Case {
    const char* name;
    bool shortcut;
    bool model;
    double before;
    bool interactableAfter;
  };
  const Case cases[] = {
      {"a plain button ignores the model", false, false, kNever, true},
      {"a shortcut that already follows it", true, true, kNever, true},
      {"a shortcut switched off by the game", true, false, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Element* e = ui::CreateUiElement(canvas->element(), "Button");
    e->AddComponent<ui::Button>();
    auto* button = e->AddComponent<SimpleButton>();
    button->IsShortcut = c.shortcut;
    driver.Step();
    ShortcutModel::enabled = c.model;
    EXPECT_EQ(button->IdleSeconds(), c.before);
    driver.Step();
    EXPECT_EQ(button->button()->interactable(), c.interactableAfter);
    EXPECT_EQ(button->IdleSeconds(), kNever);
    ShortcutModel::enabled = true;
    Element::Destroy(e);
    driver.Step();
  }
}

TEST_F(IdleFramesTest, ThePauseSliderNeedsFramesOnlyWhileItMeasuresItsTrack) {
  Element* track = ui::CreateUiElement(canvas->element(), "Track");
  Element* knob = ui::CreateUiElement(track, "Knob");
  ui::RectOf(knob)->SetSizeDelta({100, 100});
  auto* slider = track->AddComponent<PauseSlider>();
  driver.Step();
  // Without its knob there is nothing to measure.
  EXPECT_EQ(slider->IdleSeconds(), kNever);
  slider->toggleToMove = ui::RectOf(knob);
  // A track without a width yet waits for the layout that gives it one.
  ui::RectOf(track)->SetSizeDelta({0, 100});
  driver.Step();
  EXPECT_EQ(slider->IdleSeconds(), kNever);
  EXPECT_FALSE(slider->containerWidthSet);

  ui::RectOf(track)->SetSizeDelta({600, 100});
  EXPECT_EQ(slider->IdleSeconds(), 0);
  for (int i = 0; i < 5 && slider->IdleSeconds() == 0; ++i) driver.Step();
  EXPECT_TRUE(slider->containerWidthSet);
  EXPECT_EQ(slider->IdleSeconds(), kNever);
  EXPECT_EQ(slider->knobX(), 50);
}

TEST_F(IdleFramesTest, TheHeaderLightNeedsAFrameOnlyWhileItShowsAnotherQuality) {
  MakeManager();
  HeaderInGame* header = builder.AddInGameHeader(canvas->element(), false, false);
  ASSERT_NE(header, nullptr);
  Frames(1);
  // No connection: no light, and none to come until the session changes.
  EXPECT_EQ(header->IdleSeconds(), kNever);

  Connect(R"({"name": "link", "console": {"kxVersion": "kx2022"}, "steps": [{"step": "handshake"},
      {"step": "wait", "seconds": 60}]})");
  // The session's frames changed its state; the light follows in one more.
  HeaderInGame* late = builder.AddInGameHeader(canvas->element(), false, false);
  EXPECT_EQ(late->IdleSeconds(), 0);
  Frames(1);
  EXPECT_EQ(late->shownLinkQuality(), session->linkQuality());
  EXPECT_EQ(late->IdleSeconds(), kNever);
  EXPECT_EQ(header->IdleSeconds(), kNever);
  EXPECT_EQ(header->shownLinkQuality(), session->linkQuality());
}

}  // namespace
}  // namespace kx::testing
