/*
 * Plays a state machine over interface elements: a frame advances the time of the current state,
 * follows the transitions that are due and writes the sampled tracks to their targets. Entering a
 * state looks up the targets and reads their present values, from which the tracks lead in to
 * their first keys, so whatever the old state must still write has to be applied before.
 * Parameters are held in the controller's order and reset together with the state. A state index
 * of -1 means that none has been entered yet; enabling or the next advance then enters the default
 * one.
 */
#include "platform/ui/animation/animator.h"

#include <limits>
#include <algorithm>
#include <cmath>

#include "platform/engine/element.h"
#include "platform/engine/time.h"
#include "platform/log/log.h"
#include "platform/ui/widgets/graphic.h"
#include "platform/ui/widgets/image.h"
#include "platform/ui/layout/rect_transform.h"

namespace kx::ui {
namespace {

// Transitions followed in one frame at most, so a loop of states that last
// no time cannot hang the frame.
constexpr int kMaxTransitionsPerFrame = 16;

// Single-axis properties put their value in v[0], where Write looks for it. A missing component
// reads as its neutral value: alpha 1, white, full fill, raycasts blocked.
TrackValue Read(Element* e, TrackProperty property) {
  TrackValue v;
  if (!e) return v;
  switch (property) {
    case TrackProperty::Alpha: {
      CanvasGroup* g = e->GetComponent<CanvasGroup>();
      v.v[0] = g ? g->alpha : 1.0f;
      break;
    }
    case TrackProperty::Position:
    case TrackProperty::PositionX:
    case TrackProperty::PositionY: {
      const Vector2 p = RectOf(e)->anchoredPosition();
      v.v[0] = property == TrackProperty::PositionY ? p.y : p.x;
      v.v[1] = p.y;
      break;
    }
    case TrackProperty::Scale: {
      const Vector2 s = RectOf(e)->localScale();
      v.v[0] = s.x;
      v.v[1] = s.y;
      break;
    }
    case TrackProperty::Size:
    case TrackProperty::SizeX:
    case TrackProperty::SizeY: {
      const Vector2 s = RectOf(e)->sizeDelta();
      v.v[0] = property == TrackProperty::SizeY ? s.y : s.x;
      v.v[1] = s.y;
      break;
    }
    case TrackProperty::Color:
    case TrackProperty::ColorAlpha: {
      Graphic* g = e->GetComponent<Graphic>();
      const Color c = g ? g->color() : Color::white();
      if (property == TrackProperty::ColorAlpha) {
        v.v[0] = c.a;
      } else {
        v.v[0] = c.r;
        v.v[1] = c.g;
        v.v[2] = c.b;
        v.v[3] = c.a;
      }
      break;
    }
    case TrackProperty::Active:
      v.v[0] = e->activeSelf() ? 1.0f : 0.0f;
      break;
    case TrackProperty::BlocksRaycasts: {
      CanvasGroup* g = e->GetComponent<CanvasGroup>();
      v.v[0] = !g || g->blocksRaycasts ? 1.0f : 0.0f;
      break;
    }
    case TrackProperty::Fill: {
      Image* image = e->GetComponent<Image>();
      v.v[0] = image ? image->fillAmount : 1.0f;
      break;
    }
  }
  return v;
}

void Write(Element* e, TrackProperty property, const TrackValue& v) {
  if (!e) return;
  switch (property) {
    case TrackProperty::Alpha: {
      CanvasGroup* g = e->GetComponent<CanvasGroup>();
      // Added when missing so that the fade has somewhere to go; the color and fill tracks instead
      // write nothing without their component.
      if (!g) g = e->AddComponent<CanvasGroup>();
      g->alpha = v.v[0];
      break;
    }
    case TrackProperty::Position: RectOf(e)->SetAnchoredPosition({v.v[0], v.v[1]}); break;
    case TrackProperty::PositionX: RectOf(e)->SetAnchoredPositionX(v.v[0]); break;
    case TrackProperty::PositionY: RectOf(e)->SetAnchoredPositionY(v.v[0]); break;
    case TrackProperty::Scale: RectOf(e)->SetLocalScale({v.v[0], v.v[1]}); break;
    case TrackProperty::Size: RectOf(e)->SetSizeDelta({v.v[0], v.v[1]}); break;
    case TrackProperty::SizeX: {
      RectTransform* r = RectOf(e);
      // The other axis is written back as it is, so SizeX and SizeY tracks can run on one element.
      r->SetSizeDelta({v.v[0], r->sizeDelta().y});
      break;
    }
    case TrackProperty::SizeY: {
      RectTransform* r = RectOf(e);
      r->SetSizeDelta({r->sizeDelta().x, v.v[0]});
      break;
    }
    case TrackProperty::Color:
      if (Graphic* g = e->GetComponent<Graphic>()) g->SetColor(Color(v.v[0], v.v[1], v.v[2], v.v[3]));
      break;
    case TrackProperty::ColorAlpha:
      if (Graphic* g = e->GetComponent<Graphic>()) g->SetAlpha(v.v[0]);
      break;
    case TrackProperty::Active: {
      const bool active = v.v[0] >= 0.5f;
      if (e->activeSelf() != active) e->SetActive(active);
      break;
    }
    case TrackProperty::Fill:
      if (Image* image = e->GetComponent<Image>()) image->fillAmount = v.v[0];
      break;
    case TrackProperty::BlocksRaycasts: {
      CanvasGroup* g = e->GetComponent<CanvasGroup>();
      if (!g) g = e->AddComponent<CanvasGroup>();
      g->blocksRaycasts = v.v[0] >= 0.5f;
      break;
    }
  }
}

TrackValue Lerp(const TrackValue& a, const TrackValue& b, float t) {
  TrackValue out;
  for (int i = 0; i < 4; ++i) out.v[i] = a.v[i] + (b.v[i] - a.v[i]) * t;
  return out;
}

// Value of one track at `time`. An ease belongs to the key it leads to. With keys at 0.2 and 0.6,
// time 0.3 gives t = 0.1 / 0.4 = 0.25, shaped by the second key's ease.
TrackValue Sample(const AnimationTrack& track, const TrackValue& start, float time) {
  const std::vector<Keyframe>& keys = track.keys;
  const bool step = track.property == TrackProperty::Active || track.property == TrackProperty::BlocksRaycasts;
  if (time < keys.front().time) {
    // Before the first key: from the value at the state's entry.
    if (step) return start;
    const float t = keys.front().time > 0 ? time / keys.front().time : 1.0f;
    return Lerp(start, keys.front().value, Evaluate(keys.front().ease, t));
  }
  for (size_t i = 1; i < keys.size(); ++i) {
    if (time < keys[i].time) {
      // On/off tracks do not blend; the earlier key holds until the next one's time is reached.
      if (step) return keys[i - 1].value;
      const float span = keys[i].time - keys[i - 1].time;
      const float t = span > 0 ? (time - keys[i - 1].time) / span : 1.0f;
      return Lerp(keys[i - 1].value, keys[i].value, Evaluate(keys[i].ease, t));
    }
  }
  return keys.back().value;
}

}  // namespace

void Animator::SetController(AnimatorControllerPtr controller) {
  controller_ = std::move(controller);
  warned_.clear();
  // Resets after the new controller is in place, because the parameters are filled from it. While
  // disabled no state is entered here; OnEnable does that.
  ResetToDefaults();
  if (controller_ && isActiveAndEnabled()) {
    Enter(controller_->defaultState, 0);
    Apply();
  }
}

bool Animator::isInitialized() const { return controller_ && isActiveAndEnabled(); }

bool Animator::HasState(std::string_view stateName) const {
  return controller_ && controller_->FindState(stateName) >= 0;
}

bool Animator::HasParameter(std::string_view parameterName) const {
  return controller_ && controller_->FindParameter(parameterName) >= 0;
}

// `params_` gets one entry per controller parameter in the same order, so an index from
// FindParameter serves both.
void Animator::ResetToDefaults() {
  params_.clear();
  bindings_.clear();
  state_ = -1;
  time_ = 0;
  if (!controller_) return;
  for (const AnimatorParameter& p : controller_->parameters) {
    Param v;
    v.b = p.defaultBool;
    v.i = p.defaultInt;
    v.f = p.type == ParameterType::Int ? static_cast<float>(p.defaultInt) : p.defaultFloat;
    params_.push_back(v);
  }
}

void Animator::WarnOnce(const std::string& line) const {
  if (std::find(warned_.begin(), warned_.end(), line) != warned_.end()) return;
  warned_.push_back(line);
  log::Warning(line);
}

// Null for an unknown name or another type, with one warning; the const overload does the same
// lookup silently, so the getters answer false or 0.
Animator::Param* Animator::FindParam(std::string_view name, ParameterType type, const char* what) {
  if (!controller_) {
    WarnOnce("[Animator] " + std::string(what) + " - no controller on " + (element() ? element()->Path() : "?"));
    return nullptr;
  }
  const int index = controller_->FindParameter(name);
  if (index < 0 || controller_->parameters[static_cast<size_t>(index)].type != type ||
      static_cast<size_t>(index) >= params_.size()) {
    WarnOnce("[Animator] " + std::string(what) + " - no parameter '" + std::string(name) + "' of that kind in " +
             controller_->name + " on " + (element() ? element()->Path() : "?"));
    return nullptr;
  }
  return &params_[static_cast<size_t>(index)];
}

const Animator::Param* Animator::FindParam(std::string_view name, ParameterType type) const {
  if (!controller_) return nullptr;
  const int index = controller_->FindParameter(name);
  if (index < 0 || controller_->parameters[static_cast<size_t>(index)].type != type ||
      static_cast<size_t>(index) >= params_.size())
    return nullptr;
  return &params_[static_cast<size_t>(index)];
}

void Animator::SetTrigger(std::string_view name) {
  if (Param* p = FindParam(name, ParameterType::Trigger, "SetTrigger")) p->b = true;
}
void Animator::ResetTrigger(std::string_view name) {
  if (Param* p = FindParam(name, ParameterType::Trigger, "ResetTrigger")) p->b = false;
}
void Animator::SetBool(std::string_view name, bool value) {
  if (Param* p = FindParam(name, ParameterType::Bool, "SetBool")) p->b = value;
}
void Animator::SetInteger(std::string_view name, int value) {
  if (Param* p = FindParam(name, ParameterType::Int, "SetInteger")) {
    p->i = value;
    p->f = static_cast<float>(value);
  }
}
void Animator::SetFloat(std::string_view name, float value) {
  if (Param* p = FindParam(name, ParameterType::Float, "SetFloat")) p->f = value;
}
bool Animator::GetBool(std::string_view name) const {
  const Param* p = FindParam(name, ParameterType::Bool);
  return p && p->b;
}
int Animator::GetInteger(std::string_view name) const {
  const Param* p = FindParam(name, ParameterType::Int);
  return p ? p->i : 0;
}
float Animator::GetFloat(std::string_view name) const {
  const Param* p = FindParam(name, ParameterType::Float);
  return p ? p->f : 0;
}
bool Animator::IsTriggerSet(std::string_view name) const {
  const Param* p = FindParam(name, ParameterType::Trigger);
  return p && p->b;
}

const std::string& Animator::currentStateName() const {
  static const std::string empty;
  if (!controller_ || state_ < 0) return empty;
  return controller_->states[static_cast<size_t>(state_)].name;
}

bool Animator::IsInState(std::string_view stateName) const {
  return controller_ && state_ >= 0 && currentStateName() == stateName;
}

float Animator::currentStateNormalizedTime() const {
  if (!controller_ || state_ < 0) return 0;
  const float d = controller_->states[static_cast<size_t>(state_)].duration;
  // Not wrapped: a looping state 1.5 s into a 0.5 s duration gives 3. A state without duration
  // counts as finished.
  return d > 0 ? time_ / d : 1.0f;
}

// `state` must be a valid index. `time` is above 0 when a transition carries time over or Play
// starts partway.
void Animator::Enter(int state, float time) {
  state_ = state;
  time_ = time;
  const AnimatorState& s = controller_->states[static_cast<size_t>(state)];
  // One binding per track in the same order; a track whose target is not found keeps a null
  // target, which Apply skips.
  bindings_.assign(s.tracks.size(), Binding{});
  for (size_t i = 0; i < s.tracks.size(); ++i) {
    Element* target = s.tracks[i].path.empty() ? element() : element()->FindPath(s.tracks[i].path);
    if (!target) {
      WarnOnce("[Animator] Enter - no element '" + s.tracks[i].path + "' below " + element()->Path() +
               " for state " + s.name);
    }
    bindings_[i].target = target;
    // Taken now, before the state writes anything, so the lead-in starts from what the element has
    // at entry.
    bindings_[i].start = Read(target, s.tracks[i].property);
  }
  // Raised once the bindings are complete but before the new state is first applied.
  OnStateEntered.Raise(s.name);
}

void Animator::Play(std::string_view stateName, float normalizedTime) {
  if (!controller_) return;
  const int state = controller_->FindState(stateName);
  if (state < 0) {
    WarnOnce("[Animator] Play - no state '" + std::string(stateName) + "' in " + controller_->name);
    return;
  }
  // Play ignores transitions and conditions, and playing the current state starts it again with
  // fresh start values. The normalized time is scaled: 0.5 of a 0.4 s state begins at 0.2 s.
  Enter(state, normalizedTime * controller_->states[static_cast<size_t>(state)].duration);
  Apply();
}

// All conditions must hold. A transition without any holds at once, so its exit time alone
// decides; a condition on an unknown parameter never holds.
bool Animator::ConditionsHold(const AnimatorTransition& t) const {
  for (const AnimatorCondition& c : t.conditions) {
    const int index = controller_->FindParameter(c.parameter);
    if (index < 0) return false;
    const Param& p = params_[static_cast<size_t>(index)];
    const ParameterType type = controller_->parameters[static_cast<size_t>(index)].type;
    const float value = type == ParameterType::Int ? static_cast<float>(p.i) : p.f;
    bool ok = false;
    switch (c.op) {
      case ConditionOp::IfTrue: ok = p.b; break;
      case ConditionOp::IfFalse: ok = !p.b; break;
      case ConditionOp::Trigger: ok = p.b; break;
      case ConditionOp::Greater: ok = value > c.threshold; break;
      case ConditionOp::Less: ok = value < c.threshold; break;
      case ConditionOp::Equals: ok = value == c.threshold; break;
      case ConditionOp::NotEqual: ok = value != c.threshold; break;
    }
    if (!ok) return false;
  }
  return true;
}

// Clears only the triggers of the transition taken; others stay set until a transition uses them
// or they are reset.
void Animator::ConsumeTriggers(const AnimatorTransition& t) {
  for (const AnimatorCondition& c : t.conditions) {
    if (c.op != ConditionOp::Trigger) continue;
    const int index = controller_->FindParameter(c.parameter);
    if (index >= 0) params_[static_cast<size_t>(index)].b = false;
  }
}

// The first match wins. Pass 0 looks at the transitions from any state (from == -1), pass 1 at
// those of the current state, each in the controller's order, so an any-state transition goes
// first wherever it is listed.
const AnimatorTransition* Animator::DueTransition() const {
  const AnimatorState& current = controller_->states[static_cast<size_t>(state_)];
  // A state without duration has passed any exit time at once.
  const float normalized = current.duration > 0 ? time_ / current.duration : INFINITY;
  for (int pass = 0; pass < 2; ++pass) {
    for (const AnimatorTransition& t : controller_->transitions) {
      if (pass == 0 ? t.from != -1 : t.from != state_) continue;
      // Without this, an any-state transition whose conditions stay true would re-enter its own
      // target over and over.
      if (pass == 0 && t.to == state_) continue;
      // Exit times are fractions of the duration and the time is not wrapped, so in a looping
      // state 1.5 means halfway through the second round.
      if (t.exitTime && normalized < *t.exitTime) continue;
      if (ConditionsHold(t)) return &t;
    }
  }
  return nullptr;
}

bool Animator::isAtRest() const {
  if (!isInitialized() || state_ < 0) return true;
  const AnimatorState& current = controller_->states[static_cast<size_t>(state_)];
  return time_ >= current.duration && !DueTransition();
}

bool Animator::TryTransition() {
  const AnimatorTransition* due = DueTransition();
  if (!due) return false;
  const AnimatorTransition& t = *due;
  const AnimatorState& current = controller_->states[static_cast<size_t>(state_)];
  // Consumed before the next check, so one trigger cannot drive two transitions in the same frame.
  ConsumeTriggers(t);
  float carry = 0;
  if (t.exitTime && current.duration > 0 && !current.loop) {
    // With a duration of 0.5, an exit time of 1 and the time at 0.58, the old state is applied at
    // 0.5 and the next starts at 0.08. This must come before Enter, which reads its start values
    // from the targets.
    carry = std::max(0.0f, time_ - *t.exitTime * current.duration);
    // The state plays to its exit point even when the frame jumps past
    // it, so it always ends on its last keys.
    time_ = *t.exitTime * current.duration;
    Apply();
  }
  Enter(t.to, carry);
  return true;
}

void Animator::Apply() {
  if (!controller_ || state_ < 0) return;
  const AnimatorState& s = controller_->states[static_cast<size_t>(state_)];
  float t = time_;
  // A looping state leads in from the value at its entry once; each later
  // round starts where the previous one ended, so a held value stays held
  // instead of ramping again every round.
  const bool laterRound = s.loop && s.duration > 0 && time_ >= s.duration;
  // 1.3 s into a 0.5 s loop samples at 0.3 s.
  if (s.loop && s.duration > 0) t = std::fmod(time_, s.duration);
  for (size_t i = 0; i < s.tracks.size() && i < bindings_.size(); ++i) {
    if (!bindings_[i].target) continue;
    const AnimationTrack& track = s.tracks[i];
    const TrackValue start = laterRound ? Sample(track, bindings_[i].start, s.duration) : bindings_[i].start;
    Write(bindings_[i].target, track.property, Sample(track, start, t));
  }
}

namespace {

// Whether Apply at any later time of `s` writes what it writes at `time`:
// every track is past its last key, and a looping state has run its first
// round and holds one value throughout.
bool StateSettled(const AnimatorState& s, float time) {
  if (time < s.duration) return false;
  for (const AnimationTrack& track : s.tracks) {
    if (track.keys.empty()) continue;
    if (!s.loop || s.duration <= 0) {
      if (time < track.keys.back().time) return false;
      continue;
    }
    // A loop settles only if its keys are all equal; a single different component keeps it moving.
    for (const Keyframe& key : track.keys) {
      for (int i = 0; i < 4; ++i) {
        if (key.value.v[i] != track.keys.front().value.v[i]) return false;
      }
    }
  }
  return true;
}

}  // namespace

bool Animator::TransitionWaiting() const {
  // Conditions that hold but wait for an exit time still move the state on
  // by themselves; conditions that fail need a parameter change, which is a
  // frame of its own.
  for (const AnimatorTransition& t : controller_->transitions) {
    // Skips the same transitions as DueTransition but leaves out the exit time, so one that is
    // merely waiting for it counts.
    if (t.from == -1 ? t.to == state_ : t.from != state_) continue;
    if (ConditionsHold(t)) return true;
  }
  return false;
}

// Gives 0 while the next Advance may change something and infinity when time alone will change
// nothing. A state not yet entered gives 0, because the next Advance enters the default one.
double Animator::IdleSeconds() const {
  constexpr double kNever = std::numeric_limits<double>::infinity();
  if (!keepsBaseUpdate()) return 0;
  if (!controller_) return kNever;
  if (state_ < 0) return 0;
  const AnimatorState& s = controller_->states[static_cast<size_t>(state_)];
  if (!StateSettled(s, time_) || TransitionWaiting()) return 0;
  return kNever;
}

void Animator::Advance(float seconds) {
  if (!controller_) return;
  if (state_ < 0) Enter(controller_->defaultState, 0);
  const AnimatorState& s = controller_->states[static_cast<size_t>(state_)];
  // Uses the speed of the state the frame starts in, even if transitions follow.
  time_ += seconds * speed * s.speed;
  // Time carried over is tested again, so a long frame can run through short states: 0.25 s over
  // states of 0.1 s with exit time 1 ends 0.05 s into the third.
  for (int i = 0; i < kMaxTransitionsPerFrame; ++i) {
    if (!TryTransition()) break;
  }
  Apply();
}

void Animator::OnEnable() {
  if (!controller_) return;
  // A state kept through disabling resumes at its stored time; after a reset the index is -1 and
  // the default state begins.
  if (state_ < 0) Enter(controller_->defaultState, 0);
  Apply();
}

void Animator::OnDisable() {
  if (keepStateOnDisable || !controller_) return;
  // Reset now rather than on the next enable, so that parameters set while
  // hidden take effect when shown.
  ResetToDefaults();
}

void Animator::LateUpdate() {
  if (!controller_) return;
  const double dt = updateMode == AnimatorUpdateMode::UnscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime();
  Advance(static_cast<float>(dt));
}

}  // namespace kx::ui
