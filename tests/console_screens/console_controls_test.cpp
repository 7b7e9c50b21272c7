// The small console controls: the pause slider's threshold and spring-back,
// the header's pairing code and cancel, the keyboard popup on older and
// newer games, and the profile displays of a dancer card.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console_screens/console_screens_fixture.h"
#include "console_screens/header/header_in_game.h"
#include "console_screens/header/pause_slider.h"
#include "console_screens/keyboard/text_field_popup.h"
#include "console_screens/profile/player_pref_displays.h"
#include "platform/ui/animation/animator.h"
#include "platform/ui/widgets/graphic.h"
#include "platform/ui/widgets/input_field.h"
#include "platform/ui/widgets/selectable.h"
#include "platform/ui/widgets/text.h"
#include "ui/command_events.h"
#include "ui/ui_layer.h"

namespace kx::testing {
namespace {

using Strings = std::vector<std::string>;

// The opening brace in the text makes Connect parse it as a scenario instead of looking for a
// bundled file. The version is spliced in without escaping, so pass plain text such as kx2018.
std::string Handshake(const std::string& kxVersion) {
  return R"({"name": "handshake only", "console": {"kxVersion": ")" + kxVersion + R"("}, "steps": [{"step": "handshake"}]})";
}

class PauseSliderTest : public ConsoleScreensTest {
 protected:
  // The track starts with zero width, so each test decides when the slider can measure itself:
  // nothing about the drag range is valid until a test sets a width and runs some frames.
  void SetUp() override {
    MakeManager();
    Element* track = ui::CreateUiElement(canvas->element(), "Track");
    ui::RectOf(track)->SetSizeDelta({0, 150});  // no width yet: the layout is not ready
    rect = ui::RectOf(track);
    Element* made = ui::TemplateLibrary::Default().Instantiate("console_pause_slider", track);
    slider = made->GetComponent<PauseSlider>();
    // With a 40-unit knob on a 500-unit track, the knob's centre rests at 20 (half its width) and
    // can go no further than 480 (500 less that half). The positions in the tests below follow
    // from these sizes.
    ui::RectOf(slider->toggleToMove->element())->SetSizeDelta({40, 40});
    slides = CommandEvents::OnSlide().Subscribe([this](const LightJSON::JSONPtr& c) { sent.push_back(LightJSON::JSON::Stringify(c)); });
  }
  // A drag from the knob by `dx` units, released.
  void DragBy(float dx) {
    // The raycast must name the knob itself, because a drag that begins on another element does
    // not arm the slider. Position and delta describe the same move, and the release at the end
    // decides between sending and springing back.
    ui::PointerEventData data;
    data.pointerCurrentRaycast = slider->toggleToMove->element();
    slider->OnBeginDrag(data);
    data.position = {100 + dx, 100};
    data.delta = {dx, 0};
    slider->OnDrag(data);
    slider->OnEndDrag(data);
  }
  ui::RectTransform* rect = nullptr;
  PauseSlider* slider = nullptr;
  Subscription slides;
  // Slide commands as JSON text, in the order they were raised.
  Strings sent;
};

TEST_F(PauseSliderTest, MeasuresOnlyOnceTheTrackHasAWidth) {
  // Several frames pass at zero width to show that the slider keeps waiting and does not settle on
  // a range computed from nothing.
  Frames(3);
  EXPECT_FALSE(slider->containerWidthSet);
  rect->SetSizeDelta({500, 150});
  Frames(3);
  ASSERT_TRUE(slider->containerWidthSet);
  EXPECT_FLOAT_EQ(slider->completionToPause, 450);
  EXPECT_FLOAT_EQ(slider->knobX(), 20);
  EXPECT_EQ(slider->slideToPauseTxt->text(), "Slide to pause");
}

TEST_F(PauseSliderTest, ReleasePastTheThresholdSendsAndAShortOneSpringsBack) {
  rect->SetSizeDelta({500, 150});
  Frames(3);
  slider->command = Json(R"({"root":{"__class":"P"}})");
  // The knob starts at 20, so moving it by 429 leaves it at 449, one unit short of the threshold
  // of 450. The command is set, so only the distance can hold it back.
  DragBy(449 - 20);
  EXPECT_TRUE(sent.empty());
  // The caption stays hidden after the release and returns once the knob is home again.
  EXPECT_FALSE(slider->slideToPauseTxt->element()->activeSelf());
  Frames(3);
  EXPECT_GT(slider->knobX(), 20);  // on its way back
  Frames(15);                       // 0.2 s at 60 frames a second, and a frame more
  EXPECT_FLOAT_EQ(slider->knobX(), 20);
  EXPECT_TRUE(slider->slideToPauseTxt->element()->activeSelf());

  // This drag counts from 20 again, so it relies on the spring-back above having finished. It ends
  // at 451, one unit past the threshold.
  DragBy(451 - 20);
  EXPECT_EQ(sent, Strings{R"({"root":{"__class":"P"}})"});
  Frames(20);
  // After a slide that sent its command the knob stays where it was released, even with more
  // frames than the return needs.
  EXPECT_FLOAT_EQ(slider->knobX(), 451);
}

TEST_F(PauseSliderTest, KnobStaysInsideItsRangeAndIgnoresDragsThatMissIt) {
  rect->SetSizeDelta({500, 150});
  Frames(3);
  // The knob is clamped to 480 here. The position is read before another frame runs, since the
  // spring-back would already have moved it.
  DragBy(5000);
  EXPECT_FLOAT_EQ(slider->knobX(), 480);  // no command: it springs back from the end
  Frames(20);
  DragBy(-5000);
  EXPECT_FLOAT_EQ(slider->knobX(), 20);

  // The pointer is over the track and not the knob, so the drag is never armed and the delta of
  // 300 must leave the knob at 20.
  ui::PointerEventData data;
  data.pointerCurrentRaycast = rect->element();
  slider->OnBeginDrag(data);
  data.delta = {300, 0};
  slider->OnDrag(data);
  EXPECT_FALSE(slider->canDrag);
  EXPECT_FLOAT_EQ(slider->knobX(), 20);
}

TEST_F(PauseSliderTest, WithoutCommandAFullSlideSpringsBack) {
  rect->SetSizeDelta({500, 150});
  Frames(3);
  // 20 + 460 puts the knob at 480, the far end and well past 450. Distance alone is not enough:
  // with no command to send, the slide ends like a short one.
  DragBy(460);
  EXPECT_TRUE(sent.empty());
  Frames(20);
  EXPECT_FLOAT_EQ(slider->knobX(), 20);
}

class KeyboardPopupTest : public ConsoleScreensTest {
 protected:
  // Goes through the manager, as a request from the game would, and gives null when no popup came
  // up, so callers assert on it before use. Connect first: the game version decides how the popup
  // offers its cancel.
  TextFieldPopup* Open(bool isPassword) {
    manager->OnOpenPhoneKeyboard(isPassword);
    Frames(2);
    UiScreen* popup = manager->currentGamePopupScreen();
    return popup ? popup->element()->GetComponent<TextFieldPopup>() : nullptr;
  }
};

TEST_F(KeyboardPopupTest, OlderGameCancelsWithItsButtonAndTheBackSound) {
  Connect(Handshake("kx2018"));
  TextFieldPopup* popup = Open(false);
  ASSERT_NE(popup, nullptr);
  EXPECT_TRUE(popup->CancelButton->element()->activeSelf());
  EXPECT_EQ(popup->element()->GetComponentInChildren<HeaderInGame>(), nullptr);
  EXPECT_TRUE(input.keyboard.active());
  EXPECT_FALSE(input.keyboard.secure());
  EXPECT_FALSE(popup->InputField->isPassword());
  Frames(60);
  // Drops the sounds heard while the popup opened, so the exact comparison below sees only the
  // tap.
  played.clear();
  TapOn(popup->CancelButton->element());
  ASSERT_TRUE(UntilCommands(1));
  EXPECT_EQ(CommandClasses(), Strings{"KX_CancelKeyboard_PhoneCommandData"});
  EXPECT_EQ(played, std::vector<int32_t>{static_cast<int32_t>(UiSounds::SoundIds::Back)});
}

TEST_F(KeyboardPopupTest, PasswordIsMaskedAndEachValidationSendsTheText) {
  Connect(Handshake("kx2022"));
  TextFieldPopup* popup = Open(true);
  ASSERT_NE(popup, nullptr);
  EXPECT_FALSE(popup->CancelButton->element()->activeSelf());
  EXPECT_TRUE(input.keyboard.secure());
  EXPECT_TRUE(popup->InputField->isPassword());
  Frames(60);
  // The popup stays open after a validation, so the same button can be tapped again; an empty
  // field still sends a command.
  TapOn(popup->ValidateButton->element());  // empty field: empty output
  input.keyboard.Type("s3cret");
  Frames(2);
  EXPECT_EQ(popup->InputField->displayText(), "******");
  TapOn(popup->ValidateButton->element());
  // Validating does not clear the field: the second tap sends the same text again. The mask
  // affects only what is displayed, as the commands carry the typed letters.
  TapOn(popup->ValidateButton->element());
  ASSERT_TRUE(UntilCommands(3));
  EXPECT_EQ(Commands(), (Strings{R"({"root":{"__class":"KX_SubmitKeyboard_PhoneCommandData","keyboardOutput":""}})",
                                 R"({"root":{"__class":"KX_SubmitKeyboard_PhoneCommandData","keyboardOutput":"s3cret"}})",
                                 R"({"root":{"__class":"KX_SubmitKeyboard_PhoneCommandData","keyboardOutput":"s3cret"}})"}));
}

TEST_F(KeyboardPopupTest, DisabledInputClosesTheKeyboardAndShowsTheWaitingScreen) {
  Connect(Handshake("kx2022"));
  // The waiting screen's content arrives here, in disabledSetup, while input is still enabled. The
  // later message only flips the switch, so it depends on this one having come first.
  manager->UIMessageReceived(Json(R"({"__class": "KX_PhoneUiSetupData", "setupData": {"__class": "KX_PhoneUiData"},
      "disabledSetup": {"__class": "KX_DisabledScreenPhoneUiData", "displayText": "Wait"},
      "inputSetup": {"isEnabled": true}})"));
  ASSERT_NE(Open(false), nullptr);
  // Without this check the final one would also pass if the keyboard had never opened.
  ASSERT_TRUE(input.keyboard.active());
  manager->SetupMessageReceived(Json(R"({"__class": "InputSetup_ConsoleCommandData", "isEnabled": false})"));
  Frames(2);
  EXPECT_FALSE(input.keyboard.active());
  EXPECT_NE(manager->waitingLayer()->element()->FindDeep("WaitingPanel"), nullptr);
}

TEST_F(KeyboardPopupTest, HeaderBackButtonOfANewerGameSendsOnlyTheCancel) {
  Connect(Handshake("kx2021"));
  TextFieldPopup* popup = Open(false);
  ASSERT_NE(popup, nullptr);
  auto* header = popup->TopMenuContainer->GetComponentInChildren<HeaderInGame>();
  ASSERT_NE(header, nullptr);
  EXPECT_TRUE(header->openSettings->element()->activeSelf());
  // Watches the general press event: the header's back button must send the keyboard cancel
  // without also raising a press command. The list is declared before the subscription so that it
  // outlives the callback writing to it.
  Strings pressed;
  auto sub = CommandEvents::OnPress().Subscribe([&](const LightJSON::JSONPtr& c) { pressed.push_back(LightJSON::JSON::Stringify(c)); });
  header->backButton->Press();
  ASSERT_TRUE(UntilCommands(1));
  EXPECT_EQ(CommandClasses(), Strings{"KX_CancelKeyboard_PhoneCommandData"});
  EXPECT_TRUE(pressed.empty());
}

class ProfileDisplayTest : public ConsoleScreensTest {
 protected:
  // The frame lets the card's displays start up and read the current profile before a test looks
  // at them.
  Element* Card() {
    Element* card = ui::TemplateLibrary::Default().Instantiate("console_dancer_card", canvas->element());
    Frames(1);
    return card;
  }
  // Hands the profile straight to the session, so no connection is needed. The members are JSON
  // fields without the outer braces and must not be empty, since a comma precedes them.
  void Profile(const std::string& members) {
    session->ProfileSetupMessageReceived(Json(R"({"__class": "KX_ProfilePhoneUiData", )" + members + "}"));
  }
};

TEST_F(ProfileDisplayTest, ColourFallsBackToGreyOnlyWhenAllChannelsAreZero) {
  struct Case {
    const char* color;
    // Alpha takes no part in the choice: the first case has alpha 1 and still turns grey. Nor is
    // it kept, as 0.5 in the second case comes out as 1.
    ui::Color expected;
  } cases[] = {{"[0, 0, 0, 1]", ui::Color(0.22f, 0.22f, 0.22f, 1)}, {"[1, 0, 0, 0.5]", ui::Color(1, 0, 0, 1)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.color);
    Profile(std::string(R"("name": "Ana", "color": )") + c.color);
    Element* card = Card();
    EXPECT_EQ(card->FindDeep("ColorBand")->GetComponent<ui::Graphic>()->color(), c.expected);
    EXPECT_EQ(card->FindDeep("Name")->GetComponent<ui::Text>()->text(), "Ana");
    Element::Destroy(card);
  }
}

TEST_F(ProfileDisplayTest, EmptyAliasHidesItsElementForGoodOnThatCard) {
  Profile(R"("name": "Ana", "aliasName": "")");
  Element* old = Card();
  EXPECT_FALSE(old->FindDeep("Alias")->activeSelf());
  // The card that hid its alias ignores this later name, while a card created afterwards shows it.
  // Reusing a card would therefore not bring the alias back.
  Profile(R"("name": "Ana", "aliasName": "Star")");
  Frames(1);
  EXPECT_FALSE(old->FindDeep("Alias")->activeSelf());
  Element* fresh = Card();
  EXPECT_TRUE(fresh->FindDeep("Alias")->activeSelf());
  EXPECT_EQ(fresh->FindDeep("Alias")->GetComponent<ui::Text>()->text(), "Star");
}

TEST_F(ProfileDisplayTest, NameFollowsEveryProfileWhileShown) {
  Profile(R"("name": "Ana")");
  Element* card = Card();
  // No frame runs between this message and the check, so the name must change while the message is
  // handled.
  Profile(R"("name": "Bea")");
  EXPECT_EQ(card->FindDeep("Name")->GetComponent<ui::Text>()->text(), "Bea");
}

TEST_F(ProfileDisplayTest, BordersReadTheirOwnSideAndHideWhenMissing) {
  // Only the front has a picture. The empty back address must disable its own graphic and leave
  // the front one alone.
  Profile(R"("portraitBorderFront": "local://placeholders/cover_1", "portraitBorderBack": "")");
  Element* card = Card();
  EXPECT_TRUE(card->FindDeep("BorderFront")->GetComponent<ui::Graphic>()->enabled());
  EXPECT_FALSE(card->FindDeep("BorderBack")->GetComponent<ui::Graphic>()->enabled());
}

TEST_F(ProfileDisplayTest, ShinyAvatarFlagFollowsTheSpecialEffect) {
  Element* card = Card();
  auto* animator = card->FindDeep("Avatar")->GetComponent<ui::Animator>();
  ASSERT_NE(animator, nullptr);
  // One card receives all four messages, so the flag has to go off again as well as on. Going back
  // to "1" in between makes the empty string a real change from true to false.
  for (auto [effect, shiny] : {std::pair{"1", true}, {"0", false}, {"1", true}, {"", false}}) {
    Profile(std::string(R"("avatarSpecialEffect": ")") + effect + "\"");
    EXPECT_EQ(animator->GetBool("AvatarIsShiny"), shiny) << effect;
  }
  EXPECT_FALSE(logs.Contains("No animator attached"));
}

}  // namespace
}  // namespace kx::testing
