// Tweens: a value moved from one end to another over a time with an easing
// curve, stepped once per frame (at the start of each frame, before the
// Updates) with the frame's deltaTime (or unscaled time).
//
//   Tween::To(this, knob->anchoredPosition().x, restX, 0.2f,
//             [knob = WeakRef<RectTransform>(knob)](float x) {
//               if (knob) knob->SetAnchoredPositionX(std::trunc(x));
//             })
//       .SetEase(Ease::OutQuad)
//       .OnComplete([this] { hint->element()->SetActive(true); });
//
// Every tween has an owner component: it stops (without OnComplete) when the
// owner is destroyed, and it waits while the owner is disabled or hidden.
// The first step runs in the frame after the call; the last one sets the end
// value and then runs OnComplete. Cancel() stops it where it is.
//
// Threading: frame thread only.
#pragma once

#include <functional>
#include <memory>

#include "platform/engine/component.h"
#include "platform/ui/animation/easing.h"
#include "platform/ui/layout/geometry.h"

namespace kx::ui {

class RectTransform;
class CanvasGroup;
class Graphic;

namespace detail {
struct TweenState;
}

class TweenHandle {
 public:
  TweenHandle() = default;
  explicit TweenHandle(std::shared_ptr<detail::TweenState> state) : state_(std::move(state)) {}

  TweenHandle& SetEase(Ease ease);
  TweenHandle& SetDelay(float seconds);
  // Steps with unscaled (real) frame time.
  TweenHandle& SetUnscaled(bool unscaled = true);
  // Runs after the last step (not when cancelled or when the owner dies).
  TweenHandle& OnComplete(std::function<void()> onComplete);

  void Cancel();
  // Not yet completed nor cancelled.
  bool active() const;
  // Share of the duration done, 0..1.
  float progress() const;

 private:
  std::shared_ptr<detail::TweenState> state_;
};

class Tween {
 public:
  static TweenHandle To(Component* owner, float from, float to, float duration, std::function<void(float)> onUpdate);
  static TweenHandle To(Component* owner, Vector2 from, Vector2 to, float duration,
                        std::function<void(Vector2)> onUpdate);
  static TweenHandle To(Component* owner, Color from, Color to, float duration, std::function<void(Color)> onUpdate);

  // Shortcuts owned by the animated component itself.
  static TweenHandle AnchoredPosition(RectTransform* rect, Vector2 to, float duration);
  static TweenHandle AnchoredPositionX(RectTransform* rect, float to, float duration);
  static TweenHandle Scale(RectTransform* rect, Vector2 to, float duration);
  static TweenHandle Alpha(CanvasGroup* group, float to, float duration);
  static TweenHandle ColorOf(Graphic* graphic, Color to, float duration);

  // Cancels every tween of `owner`.
  static void CancelAll(const Component* owner);
  // Tweens alive in the current engine.
  static size_t ActiveCount();
  // Tweens still to move something on screen: owned by an active component
  // at or below `root` (one that waits on a hidden owner does not count).
  static size_t RunningBelow(const Element* root);
};

}  // namespace kx::ui
