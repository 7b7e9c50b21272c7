/*
 * Works out a control's visual state from its pointer flags, its interactable flags and one
 * selection shared by all controls, and plays a transition when that state changes. Pointer
 * handlers, selection calls and the per-frame Update lead to RefreshState, which evaluates the
 * state, compares it with the one shown and calls Play on a difference. Button and Toggle add
 * click handling, which checks for itself that the control is active and interactable.
 */
#include "platform/ui/widgets/selectable.h"

#include <limits>

#include "platform/ui/animation/animator.h"
#include "platform/ui/widgets/graphic.h"

namespace kx::ui {
namespace {

// The one selection for the whole program, held weakly so that being selected does not keep a
// control alive.
WeakRef<Selectable>& Selected() {
  static WeakRef<Selectable> selected;
  return selected;
}

}  // namespace

const char* SelectionStateName(SelectionState state) {
  switch (state) {
    case SelectionState::Normal: return "Normal";
    case SelectionState::Highlighted: return "Highlighted";
    case SelectionState::Pressed: return "Pressed";
    case SelectionState::Selected: return "Selected";
    case SelectionState::Disabled: return "Disabled";
  }
  // Reached only by a value outside the enum, such as one cast from an integer.
  return "Normal";
}

const std::string& AnimationTriggers::For(SelectionState state) const {
  switch (state) {
    case SelectionState::Normal: return normalTrigger;
    case SelectionState::Highlighted: return highlightedTrigger;
    case SelectionState::Pressed: return pressedTrigger;
    case SelectionState::Selected: return selectedTrigger;
    case SelectionState::Disabled: return disabledTrigger;
  }
  return normalTrigger;
}

void Selectable::SetInteractable(bool value) {
  if (interactable_ == value) return;
  interactable_ = value;
  // Press and selection are dropped so that neither returns when the control is switched on again.
  // hovered_ stays, so a pointer still over it then gives Highlighted.
  if (!value) {
    pressed_ = false;
    if (isSelected()) ClearSelection();
  }
  RefreshState();
}

bool Selectable::IsInteractable() const { return interactable_ && CanvasGroup::AllowsInteraction(element()); }

bool Selectable::IsPressed() const { return pressed_ && hovered_ && IsInteractable(); }

bool Selectable::isSelected() const { return Selected().Get() == this; }

Selectable* Selectable::currentSelected() { return Selected().Get(); }

void Selectable::Select() {
  Selectable* previous = Selected().Get();
  if (previous == this) return;
  // Replaced before the callbacks run; otherwise the previous control would still evaluate as
  // Selected in its RefreshState.
  Selected() = WeakRef<Selectable>(this);
  if (previous) {
    previous->OnDeselect();
    previous->RefreshState();
  }
  OnSelect();
  RefreshState();
}

void Selectable::ClearSelection() {
  Selectable* previous = Selected().Get();
  // Emptied first for the same reason as in Select: the refresh below must no longer find the
  // control selected.
  Selected().Reset();
  if (previous) {
    previous->OnDeselect();
    previous->RefreshState();
  }
}

// The order of the tests is the priority. A selected control under the pointer shows Selected, and
// Pressed while it is held down; sliding off during the press ends Pressed.
SelectionState Selectable::Evaluate() const {
  if (!IsInteractable()) return SelectionState::Disabled;
  if (pressed_ && hovered_) return SelectionState::Pressed;
  if (isSelected()) return SelectionState::Selected;
  if (hovered_) return SelectionState::Highlighted;
  return SelectionState::Normal;
}

void Selectable::RefreshState(bool instant) {
  if (!isActiveAndEnabled()) return;
  const SelectionState next = Evaluate();
  // played_ is false until something was shown since enabling, so a first state of Normal is still
  // played although state_ already holds it.
  if (next == state_ && played_) return;
  const bool first = !played_;
  state_ = next;
  played_ = true;
  // The first transition after enabling skips the fade, so the control appears in its state at
  // once.
  Play(next, instant || first);
  OnStateChanged(next);
}

void Selectable::Play(SelectionState state, bool instant) {
  switch (transition) {
    case Transition::None:
      break;
    case Transition::ColorTint: {
      Graphic* graphic = targetGraphic.Get();
      if (!graphic) break;
      Color c;
      switch (state) {
        case SelectionState::Normal: c = colors.normalColor; break;
        case SelectionState::Highlighted: c = colors.highlightedColor; break;
        case SelectionState::Pressed: c = colors.pressedColor; break;
        case SelectionState::Selected: c = colors.selectedColor; break;
        case SelectionState::Disabled: c = colors.disabledColor; break;
      }
      // The multiplier scales alpha as well: an alpha of 0.5 with a multiplier of 2 becomes 1.
      c = Color(c.r * colors.colorMultiplier, c.g * colors.colorMultiplier, c.b * colors.colorMultiplier,
                c.a * colors.colorMultiplier);
      graphic->CrossFadeColor(c, instant ? 0 : colors.fadeDuration, true);
      break;
    }
    case Transition::Animation: {
      Animator* animator = GetComponent<Animator>();
      if (!animator || !animator->isInitialized()) break;
      // A trigger stays set until the animator uses it, so one left over from an earlier state
      // could fire after the new one. Names the animator does not have are skipped.
      for (SelectionState s : {SelectionState::Normal, SelectionState::Highlighted, SelectionState::Pressed,
                               SelectionState::Selected, SelectionState::Disabled}) {
        const std::string& trigger = animationTriggers.For(s);
        if (!trigger.empty() && animator->HasParameter(trigger)) animator->ResetTrigger(trigger);
      }
      const std::string& trigger = animationTriggers.For(state);
      if (!trigger.empty() && animator->HasParameter(trigger)) animator->SetTrigger(trigger);
      break;
    }
  }
}

void Selectable::Awake() {
  if (!targetGraphic) targetGraphic = WeakRef<Graphic>(GetComponent<Graphic>());
}

void Selectable::OnEnable() {
  // Looks again for a graphic that was not there at Awake; one set by hand is kept.
  if (!targetGraphic) targetGraphic = WeakRef<Graphic>(GetComponent<Graphic>());
  played_ = false;
  RefreshState(true);
}

void Selectable::OnDisable() {
  pressed_ = false;
  hovered_ = false;
  // Drops the selection directly, without running OnDeselect.
  if (isSelected()) Selected().Reset();
  played_ = false;
  state_ = SelectionState::Normal;
  // Puts the normal colour back at once, so no pressed or highlighted tint is left on the graphic.
  if (transition == Transition::ColorTint) {
    if (Graphic* graphic = targetGraphic.Get()) graphic->CrossFadeColor(colors.normalColor, 0, true);
  }
}

double Selectable::IdleSeconds() const {
  // Enclosing groups' interactable flags are read, not announced, so the
  // state is evaluated here as Update would.
  if (!keepsBaseLateUpdate() || pressed_ || !played_ || Evaluate() != state_) return 0;
  return std::numeric_limits<double>::infinity();
}

void Selectable::Update() { RefreshState(); }

void Selectable::OnPointerDown(PointerEventData& eventData) {
  if (eventData.button != PointerButton::Left) return;
  pressed_ = true;
  // Pressed needs both flags, so a press with no enter event before it still shows.
  hovered_ = true;
  RefreshState();
}

void Selectable::OnPointerUp(PointerEventData& eventData) {
  if (eventData.button != PointerButton::Left) return;
  pressed_ = false;
  // A finger does not hover once lifted.
  if (eventData.pointerId >= 0) hovered_ = false;
  RefreshState();
}

void Selectable::OnPointerEnter(PointerEventData&) {
  hovered_ = true;
  RefreshState();
}

void Selectable::OnPointerExit(PointerEventData&) {
  hovered_ = false;
  RefreshState();
}

// --- Button ---

void Button::Press() {
  if (!isActiveAndEnabled() || !IsInteractable()) return;
  OnClick.Raise();
}

void Button::OnPointerClick(PointerEventData& eventData) {
  if (eventData.button != PointerButton::Left) return;
  // Goes through Press so that a click and a call from code pass the same checks.
  Press();
}

// --- Toggle ---

void Toggle::SetIsOn(bool value) {
  // Stops a listener that sets the same value again from raising the event endlessly. The new
  // value is stored before the event, so listeners read it from isOn().
  if (value == isOn_) return;
  isOn_ = value;
  ShowGraphic(false);
  OnValueChanged.Raise(value);
}

void Toggle::SetIsOnWithoutNotify(bool value) {
  if (value == isOn_) return;
  isOn_ = value;
  ShowGraphic(false);
}

// Shows the initial value without a fade and without raising OnValueChanged.
void Toggle::Start() { ShowGraphic(true); }

void Toggle::ShowGraphic(bool instant) {
  Graphic* g = graphic.Get();
  if (!g) return;
  // Only the alpha differs between on and off, so the graphic keeps its own colour.
  g->CrossFadeColor(Color(1, 1, 1, isOn_ ? 1.0f : 0.0f), instant ? 0 : graphicFadeDuration, true);
}

void Toggle::OnPointerClick(PointerEventData& eventData) {
  if (eventData.button != PointerButton::Left) return;
  if (!isActiveAndEnabled() || !IsInteractable()) return;
  SetIsOn(!isOn_);
}

}  // namespace kx::ui
