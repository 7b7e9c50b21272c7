// The coach lobby: coaches and their highlight with the enlarged copy, what
// a tap sends, the start button enabled and disabled by the game, the
// profile change, and lobbies missing their parts.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "console_screens/older_games/lobby/coach_item.h"
#include "console_screens/older_games/lobby/coach_screen_controller.h"
#include "console_screens/older_games/older_game_screen_builder.h"
#include "localization/localization_manager.h"
#include "localization/string_processor.h"
#include "older_games_fixture.h"
#include "platform/ui/animation/animator.h"
#include "platform/ui/widgets/selectable.h"
#include "platform/ui/widgets/text.h"
#include "resources/images/image_loader.h"

namespace kx::test {
namespace {

// Builds lobbies from JSON text, shows them on the fixture's headless canvas and reads back the
// coach items, their animators, the enlarged copy and the start button. Coach() writes one entry
// of the coaches array; LobbyTest::Build parses the whole description, has the builder make the
// screen and passes it to Show, which steps a few frames so that there is a layout to tap and
// measure. What the screen then sends or plays lands in the fixture's sent and played lists, which
// keep growing through a test until it clears them.
std::string Coach(int n, bool selectedOnEnter, bool withAction = true) {
  std::string coach = R"({"image":"local://older_games/coaches/coach_)" + std::to_string(n) + "\"";
  if (selectedOnEnter) coach += R"(,"selectedOnEnter":true)";
  if (withAction) {
    // The command is JSON inside a JSON string, so its quotes stay escaped: the raw literal keeps
    // the backslashes for the parser to remove. For n = 2 the parsed command text is
    // {"root":{"__class":"KX_SelectCoach_PhoneCommandData","coach":2}}.
    coach += R"(,"actions":[{"__class":"KX_CoachAction","title":"Pick","command":"{\"root\":{\"__class\":\"KX_SelectCoach_PhoneCommandData\",\"coach\":)" +
             std::to_string(n) + R"(}}"}])";
  }
  return coach + "}";
}

class LobbyTest : public OlderGamesFixture {
 protected:
  // Null when no screen was built or the screen holds no controller. Each call puts one more
  // screen on the same canvas; Show does not remove the earlier ones.
  CoachScreenController* Build(const std::string& lobby) {
    UiScreen* s = Show(builder.BuildLobbyScreen(JSON::Parse(lobby)));
    return s ? s->element()->GetComponentInChildren<CoachScreenController>() : nullptr;
  }
  // Keeps the controller's order, which the tests rely on to match index 0 with the first coach of
  // the JSON.
  static std::vector<CoachItem*> Coaches(CoachScreenController* lobby) {
    std::vector<CoachItem*> out;
    for (auto& c : lobby->coachItems) out.push_back(c.Get());
    return out;
  }
  static std::string State(CoachItem* coach) { return coach->GetComponent<ui::Animator>()->currentStateName(); }

  OlderGameScreenBuilder builder;
};

TEST_F(LobbyTest, SoloCoachFlag) {
  for (int count : {1, 2, 4}) {
    SCOPED_TRACE(count);
    std::string coaches;
    // The comma goes before each coach but the first: a count of 2 gives coach 1, a comma, coach
    // 2, while a leading comma would break the array.
    for (int i = 1; i <= count; ++i) coaches += (i > 1 ? "," : "") + Coach(i, false);
    CoachScreenController* lobby = Build(R"({"coaches":[)" + coaches + "]}");
    ASSERT_NE(lobby, nullptr);
    ASSERT_EQ(lobby->coachItems.size(), static_cast<size_t>(count));
    // The flag must be true on a lone coach and false on every one of two or four, so each item is
    // checked and not just the first.
    for (CoachItem* c : Coaches(lobby)) EXPECT_EQ(c->GetComponent<ui::Animator>()->GetBool("SoloCoach"), count == 1);
  }
}

TEST_F(LobbyTest, TapsHighlightOneCoachAndSendItsCommand) {
  CoachScreenController* lobby = Build(R"({"coaches":[)" + Coach(1, true) + "," + Coach(2, true) + "," +
                                       Coach(3, false) + "]}");
  ASSERT_NE(lobby, nullptr);
  auto coaches = Coaches(lobby);
  // Both preselected ones are lit; the copy sits on the later one.
  EXPECT_TRUE(coaches[0]->IsHighlighted());
  EXPECT_TRUE(coaches[1]->IsHighlighted());
  EXPECT_EQ(State(coaches[0]), "Selected");
  EXPECT_EQ(State(coaches[1]), "Selected");
  EXPECT_EQ(State(coaches[2]), "NotSelected");
  // The loader is fetched once and read again after the tap, so the test also holds that one copy
  // changes its picture instead of being replaced.
  ResourceLoading::ImageLoader* copy = lobby->SelectedCoach.Get();
  EXPECT_EQ(copy->ImageUrl(), "local://older_games/coaches/coach_2");

  // Coach 1 is already lit, yet the tap must still send its command. The count of one also shows
  // that preselecting two coaches sent nothing by itself.
  TapOn(coaches[0]->element());
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(RootClass(sent[0]), "KX_SelectCoach_PhoneCommandData");
  EXPECT_EQ(RootInt(sent[0], "coach"), 1);
  EXPECT_EQ(played, std::vector<int32_t>{static_cast<int32_t>(UiSounds::SoundIds::SmallValidation)});
  EXPECT_TRUE(coaches[0]->IsHighlighted());
  EXPECT_FALSE(coaches[1]->IsHighlighted());
  EXPECT_EQ(copy->ImageUrl(), "local://older_games/coaches/coach_1");
  // The highlight flag is checked right after the tap, but the animator needs frames to leave its
  // old state, so time passes before its name is read.
  Settle(0.3);
  EXPECT_EQ(State(coaches[1]), "NotSelected");

  // The enlarged copy covers the portrait, larger by the scale factor.
  const ui::Vector2 portrait = CentreOf(coaches[0]->imageLoader->element()->parent());
  const ui::Vector2 overlay = CentreOf(copy->element()->parent());
  EXPECT_NEAR(portrait.x, overlay.x, 1);
  EXPECT_NEAR(portrait.y, overlay.y, 1);
  const ui::Rect p = ui::RectOf(coaches[0]->imageLoader->element()->parent())->worldRect();
  const ui::Rect o = ui::RectOf(copy->element()->parent())->worldRect();
  // Both rectangles are those of the image's parent, so the ratio compares like with like: a
  // factor of 1.2 would make a 200 pixel portrait 240 pixels wide in the copy.
  EXPECT_NEAR(o.width / p.width, coaches[0]->SelectedScaleFactor, 0.01);

  // The highlighted coach again: its command again.
  played.clear();
  TapOn(coaches[0]->element());
  // Only the played list was cleared, so the commands now number two, the first tap's and this
  // one's, while the sounds are back to one.
  EXPECT_EQ(sent.size(), 2u);
  EXPECT_EQ(played.size(), 1u);
}

TEST_F(LobbyTest, CopyFollowsAMovedPortraitAFrameLater) {
  CoachScreenController* lobby = Build(R"({"coaches":[)" + Coach(1, false) + "," + Coach(2, true) + "]}");
  CoachItem* coach = Coaches(lobby)[1];
  // Lets the copy reach its first place, so that the match checked below comes from following the
  // move and not from the initial placement.
  Settle(0.3);
  ui::RectTransform* lane = ui::RectOf(coach->element()->parent());
  // A rotation of the phone: the lane's area changes, the layout moves the
  // portraits.
  lane->SetOffsetMin({200, 0});
  // The copy can only take its place once the layout has moved the portrait, so it trails by a
  // frame. A single step would measure it too early.
  driver.Step();
  driver.Step();
  driver.Step();
  const ui::Vector2 portrait = CentreOf(coach->imageLoader->element()->parent());
  const ui::Vector2 overlay = CentreOf(lobby->SelectedCoach->element()->parent());
  EXPECT_NEAR(portrait.x, overlay.x, 1);
  EXPECT_NEAR(portrait.y, overlay.y, 1);
}

// Stepped only while the layout, a coach or the lobby asks for a frame, as
// the sleeping frame loop would: a settled lane asks for none, and the frames
// a moved portrait asks for bring the copy along and the start button back.
TEST_F(LobbyTest, ASettledLaneNeedsNoFrameAndAMovedOneAsksForThoseItNeeds) {
  // IdleSeconds is read here as the time until something next wants a frame: 0 asks for one now,
  // infinity asks for none.
  constexpr double kNever = std::numeric_limits<double>::infinity();
  CoachScreenController* lobby = Build(R"({"coaches":[)" + Coach(1, false) + "," + Coach(2, true) +
                                       R"(],"startButton":{"title":"Go","actions":[]}})");
  ASSERT_TRUE(lobby->startButton);
  Settle(0.3);
  const std::vector<CoachItem*> coaches = Coaches(lobby);
  // Asks the same three sources on each turn of the loop below. Only an exact 0 counts as a
  // request, and one asker is enough.
  auto asked = [&] {
    bool any = canvas->IdleSeconds() == 0 || lobby->IdleSeconds() == 0;
    for (CoachItem* c : coaches) any = any || c->IdleSeconds() == 0;
    return any;
  };
  EXPECT_EQ(lobby->IdleSeconds(), kNever);
  for (CoachItem* c : coaches) EXPECT_EQ(c->IdleSeconds(), kNever);

  ui::RectOf(coaches[1]->element()->parent())->SetOffsetMin({200, 0});
  ui::RectOf(lobby->startButton->element())->SetAnchoredPosition({50, 80});
  // Checked before any step: the lobby has to notice the move by itself, since a sleeping loop
  // would run no frame in which to find out.
  EXPECT_EQ(lobby->IdleSeconds(), 0);
  int frames = 0;
  // The cap of 20 turns a lane that never settles into a failure of the asked() check below
  // instead of an endless loop.
  for (; asked() && frames < 20; ++frames) driver.Step();
  EXPECT_GE(frames, 2);
  EXPECT_FALSE(asked());
  const ui::Vector2 portrait = CentreOf(coaches[1]->imageLoader->element()->parent());
  const ui::Vector2 overlay = CentreOf(lobby->SelectedCoach->element()->parent());
  EXPECT_NEAR(portrait.x, overlay.x, 1);
  EXPECT_NEAR(portrait.y, overlay.y, 1);
  EXPECT_EQ(ui::RectOf(lobby->startButton->element())->anchoredPosition(), (ui::Vector2{0, 0}));
}

TEST_F(LobbyTest, StartButtonFollowsTheGame) {
  struct Case {
    const char* startButton;
    // The state expected straight after building; a description without isEnabled counts as
    // enabled.
    bool enabled;
  };
  const Case cases[] = {
      {R"({"isEnabled":false,"title":"Go","actions":[{"__class":"A","title":"t","command":"{\"root\":{\"__class\":\"KX_Start\"}}"}]})", false},
      {R"({"title":"Go","actions":[{"__class":"A","title":"t","command":"{\"root\":{\"__class\":\"KX_Start\"}}"}]})", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.startButton);
    // The list outlives a pass of the loop, and the checks below expect exactly one command per
    // pass.
    sent.clear();
    CoachScreenController* lobby = Build(std::string(R"({"coaches":[)") + Coach(1, false) + R"(],"startButton":)" +
                                         c.startButton + "}");
    ASSERT_TRUE(lobby->startButton);
    ui::Button* button = lobby->startButton->danceButton.Get();
    EXPECT_EQ(button->interactable(), c.enabled);
    // The game's later word overrides the description. In the first case this turns the button on,
    // in the second it is on already and must stay so.
    lobby->EnableStartButton(true);
    EXPECT_TRUE(button->interactable());
    played.clear();
    button->Press();
    EXPECT_EQ(SentClasses(), std::vector<std::string>{"KX_Start"});
    EXPECT_EQ(played, std::vector<int32_t>{static_cast<int32_t>(UiSounds::SoundIds::ValidationDance)});
    lobby->EnableStartButton(false);
    EXPECT_FALSE(button->interactable());
    button->Press();
    // Still the one command from the enabled press: the press after disabling added nothing.
    EXPECT_EQ(sent.size(), 1u);
    // It stays on its anchor.
    ui::RectOf(lobby->startButton->element())->SetAnchoredPosition({50, 80});
    driver.Step();
    EXPECT_EQ(ui::RectOf(lobby->startButton->element())->anchoredPosition(), (ui::Vector2{0, 0}));
  }
}

TEST_F(LobbyTest, StartTitlesAndProfileButton) {
  // There is no coaches field, so this also shows that both buttons are set up without any coach.
  CoachScreenController* lobby = Build(
      R"({"startButton":{"title":"<MISSING:-1>","actions":[]},)"
      R"("changeProfile":{"title":"[C:#FFFFFF]Change profile","icon":"","actions":[{"__class":"A","title":"t","command":"{\"root\":{\"__class\":\"KX_Profile\"}}"}]}})");
  ASSERT_TRUE(lobby->startButton);
  // The placeholder title is replaced by a localized text. The expected value goes through the
  // same lookup and marker removal, so the check does not depend on the language loaded.
  EXPECT_EQ(lobby->startButton->titleButton->text(),
            StringProcessor::removeMarkers(LocalizationManager::TryGetLocalizedString(12204, "[icon:GEN-VALIDATE] Start!")));
  // No action: no sound and no command.
  lobby->startButton->danceButton->Press();
  EXPECT_TRUE(sent.empty());
  EXPECT_TRUE(played.empty());

  ASSERT_TRUE(lobby->SwitchProfileButton);
  EXPECT_TRUE(lobby->SwitchProfileButton->element()->activeSelf());
  // The colour marker in front of the title is removed before display.
  EXPECT_EQ(lobby->SwitchProfileLabel->text(), "Change profile");
  EXPECT_EQ(lobby->SwitchProfileIcon->ImageUrl(), "local://ConsoleConnection/right_arrow");
  lobby->SwitchProfileButton->Press();
  EXPECT_EQ(SentClasses(), std::vector<std::string>{"KX_Profile"});
}

TEST_F(LobbyTest, MissingPartsAreLeftOut) {
  // Besides absent fields these cover wrong types: a string where the coach array belongs, a null
  // description, an action without a class and a bare number among the coaches.
  for (const char* lobbySetup : {"{}", R"({"coaches":"none","startButton":null})", "null",
                                 R"({"coaches":[{"actions":[{"title":"no class"}]},5]})"}) {
    SCOPED_TRACE(lobbySetup);
    sent.clear();
    UiScreen* s = Show(builder.BuildLobbyScreen(JSON::TryParse(lobbySetup)));
    ASSERT_NE(s, nullptr);
    auto* lobby = s->element()->GetComponentInChildren<CoachScreenController>();
    ASSERT_NE(lobby, nullptr);
    // The profile button is hidden, not absent: it can be reached even for an empty description,
    // unlike the start button, whose presence other tests check first.
    EXPECT_FALSE(lobby->SwitchProfileButton->element()->activeSelf());
    // How many coaches the broken entries produce is left open; those that exist must have no
    // default action and send nothing when tapped.
    for (auto& c : lobby->coachItems) {
      TapOn(c->element());
      EXPECT_EQ(c->defaultAction, nullptr);
    }
    EXPECT_TRUE(sent.empty());
    lobby->EnableStartButton(true);  // no start button: nothing to do
  }
}

}  // namespace
}  // namespace kx::test
