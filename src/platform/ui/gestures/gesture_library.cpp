/*
 * Routes pointer samples to a list of gesture recognizers and settles which touches and which
 * recognizers may take part. Samples arrive through the subscription made in Attach and go to
 * ProcessSample, which ticks the recognizers up to the sample's time before passing the touch on;
 * Update ticks them once more per frame. Whether a touch is captured by the interface is decided
 * on Down and remembered in touches_ until Up or Cancel. Recognizer callbacks may change the list,
 * so the loops that run them use a copy and check library_ before each call.
 */
#include "platform/ui/gestures/gesture_library.h"

#include <limits>
#include <algorithm>

#include "platform/engine/engine.h"
#include "platform/engine/time.h"
#include "platform/ui/input/pointer_input.h"
#include "platform/ui/input/pointer_events.h"
#include "platform/ui/layout/rect_transform.h"
#include "platform/ui/render/screen.h"

namespace kx::ui {
namespace {

WeakRef<GestureLibrary>& CurrentSlot() {
  static WeakRef<GestureLibrary> current;
  return current;
}

// The rule belongs to the engine that was running when it was set, so a
// test's rule does not leak into the next test's engine.
struct RuleSlot {
  CaptureRule rule;
  int64_t engineId = -1;
};
RuleSlot& Rule() {
  static RuleSlot slot;
  return slot;
}
// With no engine running the id is -1, so a rule set then holds just while there is still no
// engine.
int64_t EngineId() {
  Engine* engine = Engine::Current();
  return engine ? engine->id() : -1;
}

// Handling a press, click, drag, drag start or scroll is enough to count as a control.
bool IsControl(const Element* e) {
  return GetEventHandlerOn<IPointerDownHandler>(e) || GetEventHandlerOn<IPointerClickHandler>(e) ||
         GetEventHandlerOn<IDragHandler>(e) || GetEventHandlerOn<IBeginDragHandler>(e) ||
         GetEventHandlerOn<IScrollHandler>(e);
}

}  // namespace

GestureLibrary* GestureLibrary::Current() { return CurrentSlot().Get(); }

float GestureLibrary::dpi() const { return settings.dpi > 0 ? settings.dpi : Screen::dpi(); }
// Pixels per centimetre, as an inch is 2.54 cm: 254 dpi gives 100.
float GestureLibrary::pixelsPerUnit() const { return dpi() / 2.54f; }

// Null and a recognizer already in the list are ignored, so no recognizer is ticked twice in one
// pass.
void GestureLibrary::AddGesture(std::shared_ptr<GestureRecognizer> gesture) {
  if (!gesture || HasGesture(gesture.get())) return;
  gesture->library_ = this;
  gestures_.push_back(std::move(gesture));
}

void GestureLibrary::RemoveGesture(const GestureRecognizer* gesture) {
  auto it = std::find_if(gestures_.begin(), gestures_.end(), [gesture](const auto& g) { return g.get() == gesture; });
  if (it == gestures_.end()) return;
  std::shared_ptr<GestureRecognizer> keep = *it;  // alive until the end of this call
  gestures_.erase(it);
  // Unlinked before Reset, so anything Reset sets off finds the recognizer already out of the
  // library.
  keep->library_ = nullptr;
  keep->Reset();
}

bool GestureLibrary::HasGesture(const GestureRecognizer* gesture) const {
  return std::any_of(gestures_.begin(), gestures_.end(), [gesture](const auto& g) { return g.get() == gesture; });
}

void GestureLibrary::SetCaptureRule(CaptureRule rule) {
  Rule().rule = std::move(rule);
  Rule().engineId = EngineId();
}

bool GestureLibrary::HasCaptureRule() { return Rule().rule && Rule().engineId == EngineId(); }

// Walks from the target up to the root, and the first Yes or No from the rule wins. For a label
// inside a button, NoOpinion on the label and Yes on the button captures the touch. The default
// setting is consulted when there is no rule for this engine or the rule had no opinion all the
// way up. A touch on nothing is never captured.
bool GestureLibrary::IsCaptured(Element* target) const {
  if (!target) return false;
  if (HasCaptureRule()) {
    // A copy: the rule may replace itself while it runs.
    CaptureRule rule = Rule().rule;
    for (Element* e = target; e; e = e->parent()) {
      switch (rule(e)) {
        case CaptureResult::Yes: return true;
        case CaptureResult::No: return false;
        // Leaves the switch, not the loop, so the parent is asked next.
        case CaptureResult::NoOpinion: break;
      }
    }
  }
  switch (settings.defaultCapture) {
    case DefaultCapture::Never: return false;
    case DefaultCapture::AnyTarget: return true;
    case DefaultCapture::Controls:
      for (const Element* e = target; e; e = e->parent()) {
        if (IsControl(e)) return true;
      }
      return false;
  }
  return false;
}

// Refuses when another enabled recognizer is running, has not finished, and may not run together
// with this one. On success the recognizers still waiting are excluded as a side effect, so this
// must be called for a real start and not as a mere query.
bool GestureLibrary::RequestStart(GestureRecognizer& gesture) {
  for (const auto& other : gestures_) {
    if (other.get() == &gesture || !other->enabled()) continue;
    const GestureRecognizerState s = other->state();
    const bool running = s == GestureRecognizerState::Began || s == GestureRecognizerState::Executing;
    if (running && !other->finished_ && !gesture.CanExecuteSimultaneously(*other)) return false;
  }
  ExcludeWaiting(gesture);
  return true;
}

void GestureLibrary::ExcludeWaiting(GestureRecognizer& running) {
  for (const auto& other : gestures_) {
    if (other.get() == &running || !other->enabled()) continue;
    // Affects just those that hold touches and are still undecided; one without touches stays free
    // to take a later touch.
    if (other->state() == GestureRecognizerState::Possible && other->hasTouches() && !other->sittingOut() &&
        !running.CanExecuteSimultaneously(*other)) {
      other->SitOut();
    }
  }
}

void GestureLibrary::Tick(double now) {
  const float ppu = pixelsPerUnit();
  // A copy: callbacks may add or remove recognizers. The outermost tick
  // (every frame) reuses one list; a tick from inside a callback gets its own.
  std::vector<std::shared_ptr<GestureRecognizer>> nested;
  const bool outermost = !ticking_;
  auto& gestures = outermost ? tickList_ : nested;
  gestures.assign(gestures_.begin(), gestures_.end());
  ticking_ = true;
  for (const auto& g : gestures) {
    // A recognizer removed by an earlier callback in this pass is still in the copy, but its
    // library_ no longer points here.
    if (g->library_ == this) g->HandleTick(now, ppu);
  }
  // Drops the shared pointers now, so a removed recognizer is not kept alive until the next tick,
  // while the list keeps its storage.
  gestures.clear();
  if (outermost) ticking_ = false;
}

void GestureLibrary::ProcessSample(const PointerSample& sample, Element* target) {
  // A negative sample time means none was given, and the current time is used.
  const double time = sample.time >= 0 ? sample.time : Time::realtimeSinceStartup();
  Tick(time);
  const float ppu = pixelsPerUnit();
  // Copied after the tick, so recognizers added or removed by the tick's callbacks are already
  // accounted for.
  auto gestures = gestures_;
  switch (sample.phase) {
    case PointerPhase::Down: {
      Touch& touch = touches_[sample.pointerId];
      touch.captured = IsCaptured(target);
      // The entry stays in touches_ marked as captured, which makes the later moves and the
      // release of this pointer be ignored too.
      if (touch.captured) return;
      for (const auto& g : gestures) {
        if (g->library_ != this) continue;
        // A recognizer with a view takes touches that start inside the view's rectangle while it
        // is active. Moves and releases are not tested against the view, so a finger may slide out
        // of it.
        if (Element* view = g->view.Get()) {
          RectTransform* rect = view->GetComponent<RectTransform>();
          if (!view->ActiveInHierarchy() || !rect || !rect->ContainsScreenPoint(sample.position)) continue;
        }
        g->HandleTouchDown(sample.pointerId, sample.position, time, ppu);
      }
      // A recognizer that began on this touch excludes the ones that only
      // received it after it began.
      for (const auto& g : gestures) {
        const GestureRecognizerState s = g->state();
        if (g->library_ == this && g->enabled() && !g->finished_ &&
            (s == GestureRecognizerState::Began || s == GestureRecognizerState::Executing)) {
          ExcludeWaiting(*g);
        }
      }
      return;
    }
    case PointerPhase::Move: {
      auto it = touches_.find(sample.pointerId);
      // A pointer with no entry had no Down here, or its entry was cleared by OnDisable in the
      // meantime.
      if (it == touches_.end() || it->second.captured) return;
      for (const auto& g : gestures) {
        if (g->library_ == this) g->HandleTouchMove(sample.pointerId, sample.position, time, ppu);
      }
      return;
    }
    case PointerPhase::Up:
    case PointerPhase::Cancel: {
      auto it = touches_.find(sample.pointerId);
      if (it == touches_.end()) return;
      const bool captured = it->second.captured;
      // Erased before the recognizers are told, so callbacks see the touch as gone and cannot
      // invalidate the iterator while it is needed.
      touches_.erase(it);
      if (captured) return;
      for (const auto& g : gestures) {
        if (g->library_ == this) {
          g->HandleTouchUp(sample.pointerId, sample.position, time, ppu, sample.phase == PointerPhase::Cancel);
        }
      }
      return;
    }
    case PointerPhase::Scroll:
      return;
  }
}

void GestureLibrary::Attach() {
  // An input on the library's own element is preferred to the current one. Attaching again to the
  // same input with a live subscription changes nothing, so samples are not delivered twice.
  PointerInput* input = GetComponent<PointerInput>();
  if (!input) input = PointerInput::Current();
  if (input == attachedTo_ && inputSubscription_.active()) return;
  inputSubscription_.Reset();
  attachedTo_ = input;
  if (!input) return;
  inputSubscription_ =
      input->OnSample.Subscribe([this](const PointerSample& sample, Element* target) { ProcessSample(sample, target); });
}

void GestureLibrary::OnEnable() {
  CurrentSlot() = WeakRef<GestureLibrary>(this);
  Attach();
}

void GestureLibrary::OnDisable() {
  inputSubscription_.Reset();
  attachedTo_ = nullptr;
  // Fingers still down are forgotten, so their later moves and releases are ignored after the
  // library is enabled again.
  touches_.clear();
  for (const auto& g : gestures_) g->Reset();
  // Another library enabled later may hold the slot by now, and it must keep it.
  if (CurrentSlot().Get() == this) CurrentSlot().Reset();
}

double GestureLibrary::IdleSeconds() const {
  // Without a subscription Update has to retry Attach each frame, so no idle time is offered.
  if (!keepsBaseLateUpdate() || !inputSubscription_.active()) return 0;
  const double now = Time::realtimeSinceStartup();
  // Stays infinite when there are no recognizers; otherwise the earliest need wins, so 0.5 and 0.2
  // seconds give 0.2.
  double soonest = std::numeric_limits<double>::infinity();
  for (const auto& g : gestures_) {
    if (g->library_ == this) soonest = std::min(soonest, g->SecondsToNextTick(now));
  }
  return soonest;
}

void GestureLibrary::Update() {
  // The input may have been made after this library.
  if (!inputSubscription_.active()) Attach();
  Tick(Time::realtimeSinceStartup());
}

void GestureLibrary::OnDestroy() {
  // Recognizers are shared and may outlive the library, so their back pointers must be cleared.
  for (const auto& g : gestures_) g->library_ = nullptr;
  gestures_.clear();
}

}  // namespace kx::ui
