// Selectable: base of the controls (Button, Toggle, Slider, Scrollbar,
// InputField). It tracks the control's state from the pointer and the
// interactable flags and shows it through its transition:
//
//   state        when
//   Disabled     not interactable (itself or an enclosing CanvasGroup)
//   Pressed      a pointer went down on it and is still down and over it
//   Highlighted  a pointer is over it (mouse hover)
//   Selected     it is the selected control (Select(); input fields while
//                focused)
//   Normal       otherwise
//
// Transitions: ColorTint fades the target graphic's tint to the state's
// colour; Animation fires the state's trigger (animationTriggers) on the
// Animator of this element, after resetting the other four; None shows
// nothing. The state is re-evaluated every frame, so a control follows an
// enclosing group's interactable flag even after it moved to another parent.
#pragma once

#include <cstdint>
#include <string>

#include "platform/engine/component.h"
#include "platform/engine/event.h"
#include "platform/engine/weak_ref.h"
#include "platform/ui/layout/geometry.h"
#include "platform/ui/input/pointer_events.h"

namespace kx::ui {

class Graphic;
class Animator;

enum class SelectionState : int32_t { Normal = 0, Highlighted = 1, Pressed = 2, Selected = 3, Disabled = 4 };
const char* SelectionStateName(SelectionState state);

enum class Transition : int32_t { None = 0, ColorTint = 1, Animation = 3 };

struct ColorBlock {
  Color normalColor = Color::white();
  Color highlightedColor = Color::Bytes(245, 245, 245);
  Color pressedColor = Color::Bytes(200, 200, 200);
  Color selectedColor = Color::Bytes(245, 245, 245);
  Color disabledColor = Color::Bytes(200, 200, 200, 128);
  float colorMultiplier = 1;
  float fadeDuration = 0.1f;
};

struct AnimationTriggers {
  std::string normalTrigger = "Normal";
  std::string highlightedTrigger = "Highlighted";
  std::string pressedTrigger = "Pressed";
  std::string selectedTrigger = "Selected";
  std::string disabledTrigger = "Disabled";
  const std::string& For(SelectionState state) const;
};

class Selectable : public Component,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler {
 public:
  bool interactable() const { return interactable_; }
  void SetInteractable(bool value);
  // Interactable itself and allowed by every enclosing CanvasGroup.
  bool IsInteractable() const;

  Transition transition = Transition::ColorTint;
  ColorBlock colors;
  AnimationTriggers animationTriggers;
  // The graphic the colour tint acts on (usually the element's Image).
  WeakRef<Graphic> targetGraphic;

  SelectionState currentSelectionState() const { return state_; }
  bool IsPressed() const;
  bool IsHighlighted() const { return hovered_; }

  // Makes this the selected control (the previous one is deselected).
  void Select();
  static Selectable* currentSelected();
  static void ClearSelection();
  bool isSelected() const;

  // Re-evaluates the state and plays its transition (at once with
  // `instant`). Called every frame; call it after changing something the
  // state depends on when the change must show in this frame.
  void RefreshState(bool instant = false);

  void OnPointerDown(PointerEventData& eventData) override;
  void OnPointerUp(PointerEventData& eventData) override;
  void OnPointerEnter(PointerEventData& eventData) override;
  void OnPointerExit(PointerEventData& eventData) override;

  // Idle while the state it shows is still the one it would evaluate now and
  // no press is held; the fade itself belongs to the graphic or animator.
  // A subclass that overrides Update must say for its own additions.
  double IdleSeconds() const override;

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  // The state changed to `state` (after the transition was played).
  virtual void OnStateChanged(SelectionState state) { (void)state; }
  virtual void OnSelect() {}
  virtual void OnDeselect() {}

 private:
  SelectionState Evaluate() const;
  void Play(SelectionState state, bool instant);

  bool interactable_ = true;
  bool pressed_ = false;
  bool hovered_ = false;
  bool played_ = false;
  SelectionState state_ = SelectionState::Normal;
};

// A push button: OnClick runs when a press is released over it (or on
// Press()), if it is interactable.
class Button : public Selectable, public IPointerClickHandler {
 public:
  Event<> OnClick;

  // Runs the click handlers as a tap would (nothing when not interactable
  // or not active).
  void Press();

  void OnPointerClick(PointerEventData& eventData) override;
};

// An on/off switch: a click flips isOn; `graphic` (the check mark) shows
// while on.
class Toggle : public Selectable, public IPointerClickHandler {
 public:
  Event<bool> OnValueChanged;
  WeakRef<Graphic> graphic;
  // Fade of the check mark; 0 shows it at once.
  float graphicFadeDuration = 0.1f;

  bool isOn() const { return isOn_; }
  // Raises OnValueChanged when the value changes.
  void SetIsOn(bool value);
  void SetIsOnWithoutNotify(bool value);

  void OnPointerClick(PointerEventData& eventData) override;

 protected:
  void Start() override;

 private:
  void ShowGraphic(bool instant);
  bool isOn_ = true;
};

}  // namespace kx::ui
