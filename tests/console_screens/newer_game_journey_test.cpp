// A player's tour of a newer game's menus against the console emulator's
// bundled scenario: every input goes through the scripted finger, keyboard
// and back key, and the emulator's record must hold exactly the commands
// the game declared, in the player's order.
#include <gtest/gtest.h>

#include "console_screens/console_screens_fixture.h"
#include "console_screens/header/header_in_game.h"
#include "console_screens/header/pause_slider.h"
#include "console_screens/keyboard/text_field_popup.h"
#include "console_screens/swipe/swipe_infos.h"
#include "platform/ui/input/back_key.h"
#include "platform/ui/widgets/input_field.h"
#include "platform/ui/widgets/selectable.h"

namespace kx::testing {
namespace {

using Strings = std::vector<std::string>;

constexpr ui::Vector2 kPadCentre{540, 1300};

class NewerGameJourneyTest : public ConsoleScreensTest {
 protected:
  void Swipe(float dx, float dy) { input.finger.Swipe(kPadCentre, {kPadCentre.x + dx, kPadCentre.y + dy}); }

  std::vector<ui::Button*> ShortcutButtons() {
    std::vector<ui::Button*> buttons;
    if (Element* container = Find("ActionContainer")) {
      for (auto* b : container->GetComponentsInChildren<ui::Button>()) {
        if (!b->element()->IsDestroying()) buttons.push_back(b);
      }
    }
    return buttons;
  }
};

TEST_F(NewerGameJourneyTest, TourOfTheMenusSendsExactlyTheDeclaredCommandsInOrder) {
  Connect("newer_game_menus.json");
  ASSERT_TRUE(Until([&] { return Find("SwipeContainer") && ShortcutButtons().size() == 6; }));

  // The first-use step: its hint shows and the first horizontal swipe (to
  // the right) leaves the axis as it is.
  Element* hint = Find("Hint");
  ASSERT_NE(hint, nullptr);
  EXPECT_TRUE(hint->activeSelf());
  Swipe(360, 0);
  ASSERT_TRUE(UntilCommands(1));
  EXPECT_FALSE(manager->InvertDirection());
  Swipe(-360, 0);
  Swipe(0, 360);
  Swipe(0, -360);
  input.finger.Tap(kPadCentre.x, kPadCentre.y);
  ASSERT_TRUE(UntilCommands(5));

  // The game switches the shortcuts off and on again; a tap while they are
  // off sends nothing.
  std::vector<ui::Button*> shortcuts = ShortcutButtons();
  ASSERT_TRUE(Until([&] { return !shortcuts[0]->interactable(); }));
  for (ui::Button* b : shortcuts) EXPECT_FALSE(b->interactable());
  TapOn(shortcuts[1]->element());
  ASSERT_TRUE(Until([&] { return shortcuts[2]->interactable(); }));
  TapOn(shortcuts[2]->element());
  ASSERT_TRUE(UntilCommands(6));

  // Take-master: a long press now sends the validation (and a tap would not).
  ASSERT_TRUE(Until([&] { return manager->LongPress(); }));
  input.finger.LongPress(kPadCentre.x, kPadCentre.y, 2.1);
  ASSERT_TRUE(UntilCommands(7));

  // The keyboard popup: typed text goes out with Send; the header's back
  // button cancels.
  ASSERT_TRUE(Until([&] {
    UiScreen* popup = manager->currentGamePopupScreen();
    return popup && input.keyboard.active();
  }));
  UiScreen* popup = manager->currentGamePopupScreen();
  auto* keyboardPopup = popup->element()->GetComponent<TextFieldPopup>();
  ASSERT_NE(keyboardPopup, nullptr);
  EXPECT_FALSE(keyboardPopup->CancelButton->element()->activeSelf());
  input.keyboard.Type("Neon Skyline");
  Frames(2);
  TapOn(keyboardPopup->ValidateButton->element());
  ASSERT_TRUE(UntilCommands(8));
  auto* header = popup->element()->GetComponentInChildren<HeaderInGame>();
  ASSERT_NE(header, nullptr);
  TapOn(header->backButton->element());
  ASSERT_TRUE(UntilCommands(9));

  // The dance view: the knob dragged to the end of the track pauses.
  ASSERT_TRUE(Until([&] { return Find("Knob") != nullptr && Current()->element()->GetComponentInChildren<PauseSlider>()->containerWidthSet; }));
  EXPECT_EQ(Find("SwipeContainer"), nullptr);
  auto* slider = Current()->element()->GetComponentInChildren<PauseSlider>();
  Frames(90);  // the screen transition's overlay takes touches until it is gone
  ui::Vector2 knob = CentreOf(slider->toggleToMove->element());
  ui::Vector2 end = CentreOf(slider->element());
  end.x += ui::RectOf(slider->element())->rect().width / 2;
  input.finger.Drag(knob, end, 0.5);
  ASSERT_TRUE(UntilCommands(10));

  // A pad whose navigation entry is the back key's target.
  ASSERT_TRUE(Until([&] { return Find("SwipeContainer") && ShortcutButtons().size() == 3; }));
  Frames(90);  // a back press during the screen transition is swallowed
  played.clear();
  ui::BackKey::Press();
  ASSERT_TRUE(UntilCommands(11));
  EXPECT_EQ(played, std::vector<int32_t>{static_cast<int32_t>(UiSounds::SoundIds::Return)});

  EXPECT_EQ(CommandClasses(), (Strings{"KX_NavRight_PhoneCommandData", "KX_NavLeft_PhoneCommandData",
                                       "KX_NavUp_PhoneCommandData", "KX_NavDown_PhoneCommandData",
                                       "KX_NavValid_PhoneCommandData", "KX_Shortcut_PhoneCommandData_2",
                                       "KX_NavValid_PhoneCommandData", "KX_SubmitKeyboard_PhoneCommandData",
                                       "KX_CancelKeyboard_PhoneCommandData", "KX_Pause_PhoneCommandData",
                                       "KX_NavBack_PhoneCommandData"}));
  EXPECT_EQ(Commands()[7], R"({"root":{"__class":"KX_SubmitKeyboard_PhoneCommandData","keyboardOutput":"Neon Skyline"}})");
}

}  // namespace
}  // namespace kx::testing
