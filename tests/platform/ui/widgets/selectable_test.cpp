/*
 * Drives buttons, toggles, sliders and input fields through their pointer handlers and checks the
 * state, events and graphics that result. Some effects are immediate, such as SetInteractable or a
 * slider's value, while others wait for a frame, such as a group's lock, a colour fade, an
 * animator state or text from the touch keyboard; a driver step stands between cause and check
 * where one is needed. Selection and the installed keyboard are reached through static calls and
 * outlive a single control, so the tests put them back.
 */
#include <gtest/gtest.h>

#include "platform/ui/ui_fixture.h"

namespace kx::ui::testing {
namespace {

class ControlTest : public UiTest {
 protected:
  template <class T>
  T* Control(const char* name, Vector2 position = {0, 0}, Vector2 size = {400, 120}) {
    Element* e = Box(root(), name, position, size)->element();
    // The control finds this Image as its target graphic, which the tint test relies on.
    e->AddComponent<Image>();
    return e->AddComponent<T>();
  }
  Vector2 CentreOf(Component* c) { return RectOf(c->element())->worldRect().center(); }
};

TEST_F(ControlTest, ButtonStatesFollowPointerAndGroups) {
  auto* button = Control<Button>("Button");
  driver.Step();
  EXPECT_EQ(button->currentSelectionState(), SelectionState::Normal);

  // Pointer id -1 plays the mouse and 0 a finger; the two differ in what remains after a release.
  PointerEventData mouse = PointerAt(CentreOf(button), -1);
  button->OnPointerEnter(mouse);
  EXPECT_EQ(button->currentSelectionState(), SelectionState::Highlighted);
  button->OnPointerDown(mouse);
  EXPECT_EQ(button->currentSelectionState(), SelectionState::Pressed);
  // Leaving does not forget the press: the button shows Normal while the pointer is outside and
  // Pressed again once it returns.
  button->OnPointerExit(mouse);
  EXPECT_EQ(button->currentSelectionState(), SelectionState::Normal) << "pressed but dragged off";
  button->OnPointerEnter(mouse);
  EXPECT_EQ(button->currentSelectionState(), SelectionState::Pressed);
  button->OnPointerUp(mouse);
  EXPECT_EQ(button->currentSelectionState(), SelectionState::Highlighted) << "a mouse still hovers";

  // A finger lifted does not hover.
  PointerEventData finger = PointerAt(CentreOf(button), 0);
  // The mouse entered earlier and never left, yet the finger's release ends in Normal, so the
  // release itself has to drop the hover.
  button->OnPointerDown(finger);
  button->OnPointerUp(finger);
  EXPECT_EQ(button->currentSelectionState(), SelectionState::Normal);

  button->Select();
  EXPECT_EQ(button->currentSelectionState(), SelectionState::Selected);
  // Left selected, the button could show Selected where the checks below expect Normal.
  Selectable::ClearSelection();

  // An enclosing group turned non-interactable disables it within a frame,
  // and the button follows when moved under another parent.
  Element* disabledParent = CreateUiElement(root(), "Locked");
  disabledParent->AddComponent<CanvasGroup>()->interactable = false;
  button->element()->SetParent(disabledParent);
  driver.Step();
  EXPECT_EQ(button->currentSelectionState(), SelectionState::Disabled);
  button->element()->SetParent(root());
  driver.Step();
  EXPECT_EQ(button->currentSelectionState(), SelectionState::Normal);
  // The button's own switch shows at once, without the frame a group's lock needs.
  button->SetInteractable(false);
  EXPECT_EQ(button->currentSelectionState(), SelectionState::Disabled);
}

TEST_F(ControlTest, ColourTintFadesTheTargetGraphic) {
  auto* button = Control<Button>("Button");
  button->colors.pressedColor = Color(0.5f, 0.5f, 0.5f);
  button->colors.fadeDuration = 0.1f;
  driver.Step();
  Graphic* target = button->targetGraphic.Get();
  ASSERT_EQ(target, button->GetComponent<Image>()) << "the element's graphic by default";
  EXPECT_EQ(target->tint(), Color::white());
  PointerEventData e = PointerAt(CentreOf(button));
  button->OnPointerDown(e);
  // Half of the 0.1 second fade has passed, so the tint lies strictly between white and 0.5; the
  // next 0.1 seconds carry it past the end.
  driver.StepSeconds(0.05);
  EXPECT_GT(target->tint().r, 0.5f);
  EXPECT_LT(target->tint().r, 1.0f);
  driver.StepSeconds(0.1);
  EXPECT_NEAR(target->tint().r, 0.5f, 1e-4f);
  EXPECT_EQ(target->color(), Color::white()) << "the designer's colour is left alone";
}

TEST_F(ControlTest, AnimationTransitionFiresTheStateTrigger) {
  auto* button = Control<Button>("Button");
  // Each state below is entered by a trigger of the same name, the name the button fires for its
  // selection state.
  button->transition = Transition::Animation;
  auto* animator = button->element()->AddComponent<Animator>();
  std::string error;
  animator->SetController(AnimatorController::FromJson(LightJSON::JSON::Parse(R"({
      "parameters": [{"name": "Normal", "type": "trigger"}, {"name": "Pressed", "type": "trigger"},
                     {"name": "Disabled", "type": "trigger"}],
      "states": [{"name": "Normal"}, {"name": "Pressed"}, {"name": "Disabled"}],
      "transitions": [{"from": "any", "to": "Normal", "conditions": [["Normal"]]},
                      {"from": "any", "to": "Pressed", "conditions": [["Pressed"]]},
                      {"from": "any", "to": "Disabled", "conditions": [["Disabled"]]}]})"),
                                                       "button", error));
  // Stops here if the controller could not be read, as the checks below would then mean nothing.
  ASSERT_TRUE(error.empty()) << error;
  driver.Step();
  PointerEventData e = PointerAt(CentreOf(button));
  button->OnPointerDown(e);
  // The press sets the trigger within the call; the animator uses it up and changes state in the
  // next frame.
  EXPECT_TRUE(animator->IsTriggerSet("Pressed"));
  driver.Step();
  EXPECT_TRUE(animator->IsInState("Pressed"));
  // The default pointer id 0 is a finger, so the button returns to Normal and not to Highlighted.
  button->OnPointerUp(e);
  driver.Step();
  EXPECT_TRUE(animator->IsInState("Normal"));
  button->SetInteractable(false);
  driver.Step();
  EXPECT_TRUE(animator->IsInState("Disabled"));
  // The controller has no "Highlighted" or "Selected": nothing is logged.
}

TEST_F(ControlTest, ButtonClicksOnlyWhenItCan) {
  auto* button = Control<Button>("Button");
  int clicks = 0;
  button->OnClick.Subscribe(button, [&] { ++clicks; });
  PointerEventData e = PointerAt(CentreOf(button));
  // A pointer click and a Press from code each raise OnClick once, which makes two.
  button->OnPointerClick(e);
  button->Press();
  EXPECT_EQ(clicks, 2);
  button->SetInteractable(false);
  button->Press();
  // Interactable again before it is made inactive, so that being inactive is the sole reason the
  // next Press does nothing.
  button->SetInteractable(true);
  button->element()->SetActive(false);
  button->Press();
  EXPECT_EQ(clicks, 2);
  // Removing every click handler (a back button rebound to another action).
  button->element()->SetActive(true);
  // The button can be pressed again here, so the count stays at 2 because no handler is left.
  button->OnClick.Clear();
  button->Press();
  EXPECT_EQ(clicks, 2);
}

TEST_F(ControlTest, ToggleFlipsAndShowsItsMark) {
  auto* toggle = Control<Toggle>("Toggle");
  Element* mark = Box(toggle->element(), "Mark", {0, 0}, {40, 40})->element();
  toggle->graphic = WeakRef<Graphic>(mark->AddComponent<Image>());
  // With no fade the mark's alpha changes within the call, and no frame is needed before it is
  // read.
  toggle->graphicFadeDuration = 0;
  std::vector<bool> changes;
  toggle->OnValueChanged.Subscribe(toggle, [&](bool on) { changes.push_back(on); });
  driver.Step();
  EXPECT_TRUE(toggle->isOn());
  PointerEventData e = PointerAt(CentreOf(toggle));
  toggle->OnPointerClick(e);
  EXPECT_FALSE(toggle->isOn());
  EXPECT_EQ(toggle->graphic->tint().a, 0.0f);
  toggle->SetIsOnWithoutNotify(true);
  EXPECT_EQ(toggle->graphic->tint().a, 1.0f);
  toggle->SetIsOn(true);
  // Just the click is reported: the first setter is silent by design, and SetIsOn(true) finds the
  // toggle already on.
  EXPECT_EQ(changes, (std::vector<bool>{false}));
}

TEST_F(ControlTest, SliderFollowsThePointerAlongItsTrack) {
  // Track 400 x 40 at the screen centre: x from 340 to 740.
  auto* slider = Control<Slider>("Slider", {0, 0}, {400, 40});
  Element* fillArea = Box(slider->element(), "FillArea", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0})->element();
  RectTransform* fill = Box(fillArea, "Fill", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  RectTransform* handle = Box(fillArea, "Handle", {0, 0}, {40, 40});
  slider->fillRect = WeakRef<RectTransform>(fill);
  slider->handleRect = WeakRef<RectTransform>(handle);
  // No frame runs in this test, so the value, the fill and the handle must all be brought up to
  // date inside the handlers and setters.
  slider->SetRange(0, 10);
  std::vector<float> values;
  slider->OnValueChanged.Subscribe(slider, [&](float v) { values.push_back(v); });

  PointerEventData e = PointerAt({340 + 100, 1170});
  slider->OnPointerDown(e);
  // x = 440 is 100 of 400 units along the track, a quarter of the range 0 to 10, hence 2.5.
  EXPECT_NEAR(slider->value(), 2.5f, 1e-4f);
  EXPECT_NEAR(fill->worldRect().width, 100, 0.01f);
  EXPECT_NEAR(handle->worldRect().center().x, 440, 0.01f);
  // Far beyond the right end at 740, so the value is held at the maximum.
  e.position = {2000, 1170};
  slider->OnDrag(e);
  EXPECT_EQ(slider->value(), 10);
  slider->SetWholeNumbers(true);
  slider->SetValue(3.4f);
  EXPECT_EQ(slider->value(), 3);
  slider->direction = SliderDirection::RightToLeft;
  e.position = {340 + 100, 1170};
  slider->OnDrag(e);
  // From the right, x = 440 is (740 - 440) / 400 = 0.75 of the track, or 7.5, which whole numbers
  // round to 8.
  EXPECT_NEAR(slider->value(), 8, 1e-4f) << "a quarter from the left is three quarters from the right";
  // One event for each change: 2.5, 10, 3 and 8.
  EXPECT_EQ(values.size(), 4u);
}

// A scripted keyboard: the test types, confirms or closes.
class FakeKeyboard : public ITouchKeyboard {
 public:
  // Takes over the field's text and clears the done flag, so that a keyboard confirmed earlier
  // does not end the new edit at once.
  void Open(const std::string& text, KeyboardLayout layout, bool secure) override {
    text_ = text;
    layout_ = layout;
    secure_ = secure;
    active_ = true;
    done_ = false;
    ++opens;
  }
  // Goes inactive without setting done, unlike Confirm, so the field meets both ways an edit can
  // end.
  void Close() override { active_ = false; }
  std::string text() const override { return text_; }
  bool active() const override { return active_; }
  bool done() const override { return done_; }

  // Appends without any limit; cutting the text to length is left to the field.
  void Type(const std::string& s) { text_ += s; }
  void Confirm() {
    done_ = true;
    active_ = false;
  }
  bool secure() const { return secure_; }
  int opens = 0;

 private:
  std::string text_;
  KeyboardLayout layout_ = KeyboardLayout::Default;
  bool secure_ = false;
  bool active_ = false;
  bool done_ = false;
};

TEST_F(ControlTest, InputFieldEditsThroughTheTouchKeyboard) {
  FakeKeyboard keyboard;
  // Installed by pointer to a local, so it must be taken out again before the test returns.
  TouchKeyboard::Install(&keyboard);
  auto* field = Control<InputField>("Field", {0, 0}, {600, 100});
  RectTransform* textRect = Box(field->element(), "Text", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  auto* shown = textRect->element()->AddComponent<Text>();
  RectTransform* holderRect = Box(field->element(), "Placeholder", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  auto* holder = holderRect->element()->AddComponent<Text>();
  holder->SetText("Name");
  field->textComponent = WeakRef<Text>(shown);
  field->placeholder = WeakRef<Graphic>(holder);
  field->characterLimit = 6;
  std::vector<std::string> changes;
  std::vector<std::string> ends;
  field->OnValueChanged.Subscribe(field, [&](const std::string& t) { changes.push_back(t); });
  field->OnEndEdit.Subscribe(field, [&](const std::string& t) { ends.push_back(t); });
  driver.Step();
  EXPECT_TRUE(holder->enabled());

  PointerEventData tap = PointerAt(CentreOf(field));
  field->OnPointerClick(tap);
  EXPECT_TRUE(field->isFocused());
  EXPECT_EQ(keyboard.opens, 1);
  EXPECT_FALSE(keyboard.secure());
  keyboard.Type("Zoé");
  // The field picks up what was typed during the frame step.
  driver.Step();
  EXPECT_EQ(field->text(), "Zoé");
  EXPECT_EQ(shown->text(), "Zoé");
  EXPECT_FALSE(holder->enabled());
  keyboard.Type("<b>xyz");
  driver.Step();
  // The keyboard holds "Zoé<b>xyz", nine characters cut to six. The limit counts characters and
  // not bytes, since "é" takes two bytes in UTF-8.
  EXPECT_EQ(field->text(), "Zoé<b>") << "six characters at most";
  EXPECT_FALSE(shown->richText()) << "typed tags are shown, not read";
  keyboard.Confirm();
  driver.Step();
  EXPECT_FALSE(field->isFocused());
  EXPECT_EQ(changes, (std::vector<std::string>{"Zoé", "Zoé<b>"}));
  EXPECT_EQ(ends, (std::vector<std::string>{"Zoé<b>"}));

  // Passwords are masked and open a secure keyboard; closing the keyboard
  // ends the edit.
  field->SetContentType(ContentType::Password);
  // Emptied first because the keyboard opens with the field's text: the old six characters would
  // already fill the limit and leave no room for "abc".
  field->SetText("");
  field->ActivateInputField();
  EXPECT_TRUE(keyboard.secure());
  keyboard.Type("abc");
  driver.Step();
  EXPECT_EQ(shown->text(), "***");
  EXPECT_TRUE(field->caretVisible());
  keyboard.Close();
  driver.Step();
  EXPECT_FALSE(field->isFocused());
  // Closing without confirming still reports the text typed so far.
  EXPECT_EQ(ends.back(), "abc");
  TouchKeyboard::Install(nullptr);
}

}  // namespace
}  // namespace kx::ui::testing
