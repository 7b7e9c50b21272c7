// The script player on a small screen of real widgets, in-process on the
// virtual clock: a tap is one click, typing reaches a field through the
// touch keyboard, a drag moves by the given pixels (y down), and a target
// that is covered or switched off fails with the reason.
#include "app/shell/script_player.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "app/shell/player_script.h"
#include "app/shell/session_event_printer.h"
#include "platform/engine/engine.h"
#include "platform/engine/headless_driver.h"
#include "platform/ui/input/headless_input.h"
#include "platform/ui/input/pointer_events.h"
#include "platform/ui/layout/canvas.h"
#include "platform/ui/layout/rect_transform.h"
#include "platform/ui/render/headless_screen.h"
#include "platform/ui/widgets/image.h"
#include "platform/ui/widgets/input_field.h"
#include "platform/ui/widgets/selectable.h"
#include "platform/ui/widgets/text.h"

namespace kx::shell {
namespace {

// Records where the drag it receives ended, from where it was pressed.
class DragPad : public Component, public ui::IBeginDragHandler, public ui::IDragHandler, public ui::IEndDragHandler {
 public:
  ui::Vector2 total;
  int drags = 0;
  void OnBeginDrag(ui::PointerEventData&) override { ++drags; }
  void OnDrag(ui::PointerEventData&) override {}
  void OnEndDrag(ui::PointerEventData& data) override { total = data.position - data.pressPosition; }
};

class ScriptPlayerTest : public ::testing::Test {
 protected:
  ScriptPlayerTest() : driver_(engine_), screen_(1080, 2340), input_(driver_) {
    canvas_ = ui::CreateCanvas("Screen");
    ok_ = AddButton("okButton", {0, 600});
    off_ = AddButton("offButton", {0, 300});
    off_->SetInteractable(false);
    AddButton("underButton", {0, 0});
    Element* cover = Place("Cover", {0, 0}, {700, 200});
    cover->AddComponent<ui::Image>();

    Element* field = Place("NameField", {0, -300}, {600, 120});
    field->AddComponent<ui::Image>();
    field_ = field->AddComponent<ui::InputField>();
    Element* label = Place("Label", {0, 0}, {600, 120}, field);
    field_->textComponent = label->AddComponent<ui::Text>();

    Element* pad = Place("Pad", {0, -700}, {800, 400});
    pad->AddComponent<ui::Image>();
    pad_ = pad->AddComponent<DragPad>();

    Element* player = engine_.CreateElement("Player");
    ScriptPlayer::Hooks hooks;
    hooks.printer = &printer_;
    hooks.keyboard = &input_.keyboard;
    hooks.onFailed = [this](const std::string& line) { failure_ = line; };
    player_ = player->AddComponent<ScriptPlayer>(ScriptPlayerSettings{}, std::move(hooks));
    driver_.Step();
  }

  Element* Place(const char* name, ui::Vector2 position, ui::Vector2 size, Element* parent = nullptr) {
    Element* e = ui::CreateUiElement(parent ? parent : canvas_->element(), name);
    ui::RectOf(e)->SetAnchoredPosition(position);
    ui::RectOf(e)->SetSizeDelta(size);
    return e;
  }
  ui::Button* AddButton(const char* name, ui::Vector2 position) {
    Element* e = Place(name, position, {500, 150});
    e->AddComponent<ui::Image>();
    auto* button = e->AddComponent<ui::Button>();
    button->OnClick.Subscribe(button, [this, name] { clicks_.push_back(name); });
    return button;
  }

  // Plays the script; true when every step was done.
  bool Play(const std::string& script) {
    ParsedScript parsed = ParseScript(script, "t.txt");
    EXPECT_TRUE(parsed.ok) << parsed.error;
    const size_t steps = parsed.steps.size();
    for (ScriptStep& step : parsed.steps) player_->Enqueue(std::move(step), true);
    driver_.RunUntil([&] { return player_->idle(); }, 30);
    driver_.Step();
    return static_cast<size_t>(player_->stepsDone()) == steps && !player_->failed();
  }

  Engine engine_;
  HeadlessDriver driver_;
  ui::HeadlessScreen screen_;
  ui::HeadlessInput input_;
  SessionEventPrinter printer_{[](const std::string&) {}, false};
  ui::Canvas* canvas_ = nullptr;
  ui::Button* ok_ = nullptr;
  ui::Button* off_ = nullptr;
  ui::InputField* field_ = nullptr;
  DragPad* pad_ = nullptr;
  ScriptPlayer* player_ = nullptr;
  std::vector<std::string> clicks_;
  std::string failure_;
};

TEST_F(ScriptPlayerTest, ATapIsOneClickAndTypingReachesTheFieldThroughTheKeyboard) {
  ASSERT_TRUE(Play("tap okButton\ntap NameField\ntype Dancer 42\nkey backspace\nkey done\n")) << failure_;
  EXPECT_EQ(clicks_, (std::vector<std::string>{"okButton"}));
  EXPECT_EQ(field_->text(), "Dancer 4");
  EXPECT_EQ(input_.keyboard.openCount(), 1);
  EXPECT_FALSE(input_.keyboard.active());
}

TEST_F(ScriptPlayerTest, ADragMovesByItsPixelsWithYDown) {
  ASSERT_TRUE(Play("drag Pad 120 -200\n")) << failure_;
  EXPECT_NEAR(pad_->total.x, 120, 1);
  EXPECT_NEAR(pad_->total.y, 200, 1);  // screen pixels are y up
  EXPECT_EQ(pad_->drags, 1);
  EXPECT_TRUE(clicks_.empty());
}

TEST_F(ScriptPlayerTest, ACoveredOrSwitchedOffTargetFailsWithTheReason) {
  const std::pair<const char*, const char*> cases[] = {
      {"tap underButton", "t.txt:1: tap underButton: underButton is covered by Screen/Cover; shown: no screen"},
      {"tap offButton", "t.txt:1: tap offButton: offButton is not interactable; shown: no screen"},
      {"tap missing", "t.txt:1: tap missing: no visible element named missing; shown: no screen"},
      {"type hello", "t.txt:1: type hello: the keyboard is not open; shown: no screen"},
  };
  for (const auto& [script, expected] : cases) {
    failure_.clear();
    EXPECT_FALSE(Play(script)) << script;
    EXPECT_EQ(failure_, expected);
  }
  EXPECT_TRUE(clicks_.empty());
}

TEST_F(ScriptPlayerTest, ExpectTextWaitsForTheShownTextAndSaysWhatIsShownInstead) {
  ui::Text* label = Place("Status", {0, 900}, {600, 80})->AddComponent<ui::Text>();
  label->SetText("<color=#ff0000>Checking</color>");
  ASSERT_TRUE(Play("expect-text Status Checking\n")) << failure_ << " (tags are not shown)";
  // A text that arrives while the step waits.
  ParsedScript parsed = ParseScript("expect-text Status Passed 2\n", "t.txt");
  player_->Enqueue(std::move(parsed.steps[0]), true);
  driver_.StepSeconds(0.5);
  label->SetText("Passed");
  driver_.RunUntil([&] { return player_->idle(); }, 10);
  EXPECT_FALSE(player_->failed()) << failure_;

  EXPECT_FALSE(Play("expect-text Status Checking 0.2\n"));
  EXPECT_EQ(failure_, "t.txt:1: expect-text Status Checking 0.2: Status shows \"Passed\"");
  EXPECT_FALSE(Play("expect-text okButton OK 0.2\n"));
  EXPECT_EQ(failure_, "t.txt:1: expect-text okButton OK 0.2: okButton shows no text");
}

TEST_F(ScriptPlayerTest, UntilReadsEachEventOnceInOrderAndMatchesItsFields) {
  for (int n : {1, 2}) printer_.Print("OnThing", [n](LightJSON::JSON& j) { j.SetField("n", n); });
  printer_.Print("OnThing", [](LightJSON::JSON& j) { j.SetField("command", LightJSON::JSON::TryParse(R"({"root":{"k":"v"}})")); });
  ASSERT_TRUE(Play("until OnThing n=2\nuntil OnThing command.root.k=v\n")) << failure_;
  // Both were read: the first OnThing (n=1) lies before the cursor now.
  EXPECT_FALSE(Play("until OnThing n=1 0.5\n"));
  EXPECT_EQ(failure_, "t.txt:1: until OnThing n=1 0.5: no OnThing n=1 within 0.5 s; shown: no screen");
}

// As the sleeping frame loop sees it: no frames without steps, none before
// a "wait" is over, and every frame while a step plays or polls.
TEST_F(ScriptPlayerTest, TellsTheFrameLoopWhenItsNextStepIsDue) {
  constexpr double kNever = std::numeric_limits<double>::infinity();
  EXPECT_EQ(player_->IdleSeconds(), kNever);
  ParsedScript parsed = ParseScript("wait 2\nexpect-text okButton Never 0.5\n", "t.txt");
  ASSERT_TRUE(parsed.ok) << parsed.error;
  for (ScriptStep& step : parsed.steps) player_->Enqueue(std::move(step), true);
  // Queued, not yet begun: its first frame is due.
  EXPECT_EQ(player_->IdleSeconds(), 0);
  driver_.Step();
  EXPECT_NEAR(player_->IdleSeconds(), 2, 1e-6);
  driver_.StepSeconds(0.5);
  EXPECT_NEAR(player_->IdleSeconds(), 1.5, 1e-6);
  // Slept through to the deadline: the wait ends in the frame that follows.
  engine_.AdvanceIdle(player_->IdleSeconds());
  driver_.Step();
  EXPECT_EQ(player_->stepsDone(), 1);
  // The text is looked at every frame until its time-out.
  driver_.Step();
  EXPECT_EQ(player_->IdleSeconds(), 0);
  driver_.RunUntil([&] { return player_->idle(); }, 10);
  EXPECT_TRUE(player_->failed());
  EXPECT_EQ(player_->IdleSeconds(), kNever);
}

// Array elements are read by index; an index past the end, or one that is
// not a number, matches nothing (and does not throw).
struct FieldCase {
  const char* fields;
  bool matches;
};
class UntilFieldTest : public ScriptPlayerTest, public ::testing::WithParamInterface<FieldCase> {};

TEST_P(UntilFieldTest, ArrayElementsAreReadByIndex) {
  printer_.Print("OnFound", [](LightJSON::JSON& j) {
    j.SetField("consoles", LightJSON::JSON::TryParse(R"([{"DisplayName":"Living room"},{"DisplayName":"Den"}])"));
  });
  EXPECT_EQ(Play(std::string("until OnFound ") + GetParam().fields + " 0.2\n"), GetParam().matches) << failure_;
}

INSTANTIATE_TEST_SUITE_P(Paths, UntilFieldTest,
                         ::testing::Values(FieldCase{"consoles.1.DisplayName=Den", true},
                                           FieldCase{"consoles.0.DisplayName=\"Living room\" consoles.1.DisplayName=Den", true},
                                           FieldCase{"consoles.0.DisplayName=Den", false},
                                           FieldCase{"consoles.2.DisplayName=Den", false},
                                           FieldCase{"consoles.x.DisplayName=Den", false},
                                           FieldCase{"consoles.-1.DisplayName=Den", false},
                                           FieldCase{"consoles.99999999999.DisplayName=Den", false}));

}  // namespace
}  // namespace kx::shell
