/*
 * Runs time-based animations by calling a step function with eased progress once per frame. The
 * Tween functions wrap a target range in such a function and pass it to Start, which puts a shared
 * TweenState into the one Runner and hooks StepAll to the current engine. The returned TweenHandle
 * points at the same state, so its setters and Cancel act on the running tween. Ending a tween
 * means setting its done flag; StepAll removes flagged entries at the end of its pass.
 */
#include "platform/ui/animation/tween.h"

#include <algorithm>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/time.h"
#include "platform/engine/weak_ref.h"
#include "platform/log/log.h"
#include "platform/ui/widgets/graphic.h"
#include "platform/ui/layout/rect_transform.h"

namespace kx::ui {
namespace detail {

// Shared by the Runner's list and any handles, so a handle can still be asked about a tween that
// has left the list.
struct TweenState {
  WeakRef<Component> owner;
  float duration = 0;
  float delay = 0;
  // Includes the delay: the curve starts once this passes it.
  float elapsed = 0;
  Ease ease = Ease::Linear;
  bool unscaled = false;
  bool done = false;
  std::function<void(float)> step;  // eased progress 0..1 (beyond for back / elastic)
  std::function<void()> onComplete;
};

}  // namespace detail

namespace {

using detail::TweenState;

// The tweens of the current engine, stepped from its OnFrameBegin.
struct Runner {
  // Id of the engine the list and subscriptions belong to; Start resets them when the current
  // engine has another id.
  int64_t engineId = -1;
  Subscription frame;
  Subscription idle;
  std::vector<std::shared_ptr<TweenState>> tweens;
};

Runner& runner() {
  static Runner r;
  return r;
}

// Walks a copy of the list, because callbacks may start tweens and growing the vector would
// invalidate the iteration. The copied pointers also keep each state alive while its callbacks
// run.
void StepAll() {
  Runner& r = runner();
  // Tweens started by a callback of this step run from the next frame.
  std::vector<std::shared_ptr<TweenState>> now = r.tweens;
  for (const std::shared_ptr<TweenState>& t : now) {
    // Checked at each turn, since an earlier callback in this same pass may have cancelled this
    // tween.
    if (t->done) continue;
    Component* owner = t->owner.Get();
    if (!owner) {
      t->done = true;
      continue;
    }
    // No time is added here, so the tween, or its delay, resumes where it stood once the owner is
    // active again.
    if (!owner->isActiveAndEnabled()) continue;
    t->elapsed += static_cast<float>(t->unscaled ? Time::unscaledDeltaTime() : Time::deltaTime());
    const float active = t->elapsed - t->delay;
    if (active < 0) continue;
    // With delay 0.5, duration 2 and elapsed 1.5, active is 1 and progress 0.5. A zero duration
    // skips the division and finishes on the first step after the delay.
    const float progress = t->duration > 0 ? std::min(1.0f, active / t->duration) : 1.0f;
    // The end passes exactly 1 without going through the curve, so rounding cannot leave the value
    // short of its target.
    t->step(progress >= 1 ? 1.0f : Evaluate(t->ease, progress));
    // The step may itself have cancelled the tween, in which case onComplete must not run. Setting
    // done first makes the handle inactive by the time the callback runs.
    if (progress >= 1 && !t->done) {
      t->done = true;
      if (t->onComplete) t->onComplete();
    }
  }
  // Works on the live list rather than the copy, so tweens added during the pass stay.
  std::erase_if(r.tweens, [](const std::shared_ptr<TweenState>& t) { return t->done; });
}

// Registers a tween and returns its handle. Without an owner or engine the handle is empty, and
// chained setters on it do nothing.
TweenHandle Start(Component* owner, float duration, std::function<void(float)> step) {
  Engine* engine = Engine::Current();
  if (!owner || !engine) {
    log::Warning("[Tween] Start - no owner or no engine; the tween does not run");
    return TweenHandle();
  }
  Runner& r = runner();
  if (r.engineId != engine->id()) {
    // Tweens left from another engine are dropped without completing.
    r.tweens.clear();
    r.engineId = engine->id();
    r.frame = engine->OnFrameBegin.Subscribe([] { StepAll(); });
    // Tweens step outside every component's Update: a tween whose owner is
    // active moves (or counts its delay) in every frame.
    r.idle = engine->OnIdleQuery.Subscribe([](double* seconds) {
      for (const std::shared_ptr<TweenState>& t : runner().tweens) {
        const Component* owner = t->owner.Get();
        // Zero asks for no idle wait. Tweens with a hidden owner leave the value alone, so they do
        // not keep frames running.
        if (!t->done && owner && owner->isActiveAndEnabled()) *seconds = 0;
      }
    });
  }
  auto state = std::make_shared<TweenState>();
  state->owner = WeakRef<Component>(owner);
  state->duration = std::max(0.0f, duration);
  state->step = std::move(step);
  r.tweens.push_back(state);
  return TweenHandle(state);
}

}  // namespace

TweenHandle& TweenHandle::SetEase(Ease ease) {
  if (state_) state_->ease = ease;
  return *this;
}
TweenHandle& TweenHandle::SetDelay(float seconds) {
  if (state_) state_->delay = std::max(0.0f, seconds);
  return *this;
}
TweenHandle& TweenHandle::SetUnscaled(bool unscaled) {
  if (state_) state_->unscaled = unscaled;
  return *this;
}
TweenHandle& TweenHandle::OnComplete(std::function<void()> onComplete) {
  if (state_) state_->onComplete = std::move(onComplete);
  return *this;
}
// Flags the tween without touching the list, so it can be called from inside a step callback.
void TweenHandle::Cancel() {
  if (state_) state_->done = true;
}
bool TweenHandle::active() const { return state_ && !state_->done && state_->owner; }
// Linear share of time, not the eased value, and 0 during the delay. A zero duration has no share
// to compute, so it reports 1 once done, which includes being cancelled.
float TweenHandle::progress() const {
  if (!state_) return 0;
  if (state_->duration <= 0) return state_->done ? 1.0f : 0.0f;
  return std::clamp((state_->elapsed - state_->delay) / state_->duration, 0.0f, 1.0f);
}

TweenHandle Tween::To(Component* owner, float from, float to, float duration, std::function<void(float)> onUpdate) {
  // k can leave 0..1 with back and elastic curves: from 10 to 20 with k = 1.1 gives 21.
  return Start(owner, duration, [from, to, f = std::move(onUpdate)](float k) { f(from + (to - from) * k); });
}

TweenHandle Tween::To(Component* owner, Vector2 from, Vector2 to, float duration,
                      std::function<void(Vector2)> onUpdate) {
  return Start(owner, duration, [from, to, f = std::move(onUpdate)](float k) { f(from + (to - from) * k); });
}

TweenHandle Tween::To(Component* owner, Color from, Color to, float duration, std::function<void(Color)> onUpdate) {
  return Start(owner, duration, [from, to, f = std::move(onUpdate)](float k) {
    f(Color(from.r + (to.r - from.r) * k, from.g + (to.g - from.g) * k, from.b + (to.b - from.b) * k,
            from.a + (to.a - from.a) * k));
  });
}

// The start value is read at the call, not when a delay ends, so moves made in between are
// overwritten by the first step. The shortcuts below work the same way.
TweenHandle Tween::AnchoredPosition(RectTransform* rect, Vector2 to, float duration) {
  if (!rect) return TweenHandle();
  WeakRef<RectTransform> ref(rect);
  return To(rect, rect->anchoredPosition(), to, duration, [ref](Vector2 v) {
    if (RectTransform* r = ref.Get()) r->SetAnchoredPosition(v);
  });
}

TweenHandle Tween::AnchoredPositionX(RectTransform* rect, float to, float duration) {
  if (!rect) return TweenHandle();
  WeakRef<RectTransform> ref(rect);
  return To(rect, rect->anchoredPosition().x, to, duration, [ref](float x) {
    if (RectTransform* r = ref.Get()) r->SetAnchoredPositionX(x);
  });
}

TweenHandle Tween::Scale(RectTransform* rect, Vector2 to, float duration) {
  if (!rect) return TweenHandle();
  WeakRef<RectTransform> ref(rect);
  return To(rect, rect->localScale(), to, duration, [ref](Vector2 v) {
    if (RectTransform* r = ref.Get()) r->SetLocalScale(v);
  });
}

TweenHandle Tween::Alpha(CanvasGroup* group, float to, float duration) {
  if (!group) return TweenHandle();
  WeakRef<CanvasGroup> ref(group);
  return To(group, group->alpha, to, duration, [ref](float a) {
    if (CanvasGroup* g = ref.Get()) g->alpha = a;
  });
}

TweenHandle Tween::ColorOf(Graphic* graphic, Color to, float duration) {
  if (!graphic) return TweenHandle();
  WeakRef<Graphic> ref(graphic);
  return To(graphic, graphic->color(), to, duration, [ref](Color c) {
    if (Graphic* g = ref.Get()) g->SetColor(c);
  });
}

// Only sets flags, which StepAll respects even for tweens later in the pass it is running.
void Tween::CancelAll(const Component* owner) {
  for (const std::shared_ptr<TweenState>& t : runner().tweens) {
    if (t->owner.Get() == owner) t->done = true;
  }
}

size_t Tween::ActiveCount() {
  Runner& r = runner();
  Engine* engine = Engine::Current();
  // The list may still hold another engine's tweens until the next Start clears it.
  if (!engine || engine->id() != r.engineId) return 0;
  size_t n = 0;
  for (const std::shared_ptr<TweenState>& t : r.tweens)
    if (!t->done && t->owner) ++n;
  return n;
}

size_t Tween::RunningBelow(const Element* root) {
  Runner& r = runner();
  Engine* engine = Engine::Current();
  if (!root || !engine || engine->id() != r.engineId) return 0;
  size_t n = 0;
  for (const std::shared_ptr<TweenState>& t : r.tweens) {
    Component* owner = t->owner.Get();
    if (t->done || !owner || !owner->isActiveAndEnabled()) continue;
    // Climbs from the owner's element itself, so an owner on root counts too, and each tween
    // counts at most once.
    for (const Element* e = owner->element(); e; e = e->parent()) {
      if (e == root) {
        ++n;
        break;
      }
    }
  }
  return n;
}

}  // namespace kx::ui
