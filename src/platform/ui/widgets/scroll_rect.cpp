/*
 * Moves a content rectangle inside a view by drag, wheel, scroll bar or remaining velocity, and
 * holds it to its limits as the movement type demands. These paths only write the anchored
 * position; LateUpdate then compares it with prevPosition_, refreshes the bars and raises
 * OnValueChanged. CalculateOffset is the shared measure of how far a proposed move would leave the
 * bounds. OnDrag depends on the start values that OnBeginDrag records.
 */
#include "platform/ui/widgets/scroll_rect.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/engine/time.h"
#include "platform/ui/layout/rect_transform.h"
#include "platform/ui/widgets/slider.h"

namespace kx::ui {
namespace {

// Turns an overshoot into a smaller one that grows ever more slowly towards viewSize and keeps its
// sign. An overshoot of 100 in a view of 200 gives (1 - 1 / 1.275) * 200, about 43.
float RubberDelta(float overStretching, float viewSize) {
  if (!(viewSize > 0)) return 0;
  return (1 - 1 / ((std::fabs(overStretching) * 0.55f / viewSize) + 1)) * viewSize *
         (overStretching < 0 ? -1.0f : 1.0f);
}

// Critically damped spring towards `target` (the usual smooth damp).
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime) {
  // Keeps the division below finite when the smooth time is 0.
  smoothTime = std::max(0.0001f, smoothTime);
  const float omega = 2.0f / smoothTime;
  const float x = omega * deltaTime;
  // A polynomial approximation of e^-x, which stays between 0 and 1 for a positive x even in a
  // long frame.
  const float exp = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  const float change = current - target;
  const float temp = (velocity + omega * change) * deltaTime;
  velocity = (velocity - omega * temp) * exp;
  float output = target + (change + temp) * exp;
  // True when the step reached or passed the target from the side it started on. The output then
  // lands on the target and the velocity becomes 0, so the spring does not swing past.
  if ((target - current > 0) == (output > target)) {
    output = target;
    velocity = (output - target) / std::max(deltaTime, 0.0001f);
  }
  return output;
}

}  // namespace

RectTransform* ScrollRect::ViewRect() const {
  if (RectTransform* v = viewport.Get()) return v;
  return element() ? element()->GetComponent<RectTransform>() : nullptr;
}

Rect ScrollRect::ViewBounds() const {
  RectTransform* view = ViewRect();
  return view ? view->rect() : Rect();
}

Rect ScrollRect::ContentBounds() const {
  RectTransform* view = ViewRect();
  RectTransform* c = content.Get();
  if (!view || !c) return Rect();
  const Rect world = c->worldRect();
  // The corners are sorted again after the conversion because it may flip an axis.
  const Vector2 a = view->ScreenToLocal(world.min());
  const Vector2 b = view->ScreenToLocal(world.max());
  Rect bounds = Rect::MinMax(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y));
  // A content smaller than the viewport counts as viewport-sized, grown
  // around its pivot, so a short list stays where its pivot puts it.
  const Rect v = ViewBounds();
  const Vector2 pivot = c->pivot();
  for (int axis = 0; axis < 2; ++axis) {
    // With a view 300 high, a content 100 high and pivot y 1, the excess is 200: the lower edge
    // drops by 200 and the upper edge stays, so the list hangs from its top.
    const float excess = v.size()[axis] - bounds.size()[axis];
    if (excess > 0) {
      Vector2 min = bounds.min();
      Vector2 max = bounds.max();
      min[axis] -= excess * pivot[axis];
      max[axis] += excess * (1 - pivot[axis]);
      bounds = Rect::MinMax(min.x, min.y, max.x, max.y);
    }
  }
  return bounds;
}

// Returns the correction to add after moving the content by delta so that no gap shows at an edge.
// With the view at 0..100 and the content at -50..150, a delta of 70 puts the lower edge at 20 and
// gives -20. ContentBounds is at least as large as the view, so one edge per axis is enough to
// correct. Axes that do not scroll, and Unrestricted movement, give 0.
Vector2 ScrollRect::CalculateOffset(Vector2 delta) const {
  Vector2 offset;
  if (movementType == MovementType::Unrestricted) return offset;
  const Rect v = ViewBounds();
  const Rect c = ContentBounds();
  const bool axes[2] = {horizontal, vertical};
  for (int axis = 0; axis < 2; ++axis) {
    if (!axes[axis]) continue;
    const float min = c.min()[axis] + delta[axis];
    const float max = c.max()[axis] + delta[axis];
    if (min > v.min()[axis] + 0.001f) {
      offset[axis] = v.min()[axis] - min;
    } else if (max < v.max()[axis] - 0.001f) {
      offset[axis] = v.max()[axis] - max;
    }
  }
  return offset;
}

// The negated correction: a content 20 too far to the right needs -20 and reads as 20.
Vector2 ScrollRect::OverScroll() const { return -CalculateOffset({0, 0}); }

bool ScrollRect::CanScroll(int axis) const {
  // ContentBounds has already grown a small content to the view's size, so such a content compares
  // as equal and gives false.
  return ContentBounds().size()[axis] > ViewBounds().size()[axis] + 0.001f;
}

void ScrollRect::SetContentAnchoredPosition(Vector2 position) {
  RectTransform* c = content.Get();
  if (!c) return;
  const Vector2 current = c->anchoredPosition();
  // An axis that is switched off keeps its present position, whatever the caller worked out for
  // it.
  if (!horizontal) position.x = current.x;
  if (!vertical) position.y = current.y;
  c->SetAnchoredPosition(position);
}

Vector2 ScrollRect::normalizedPosition() const {
  const Rect v = ViewBounds();
  const Rect c = ContentBounds();
  Vector2 out;
  for (int axis = 0; axis < 2; ++axis) {
    const float hidden = c.size()[axis] - v.size()[axis];
    if (hidden <= 0.001f) {
      // Nothing is hidden here, so the ratio below would divide by about 0. The axis reads 0, or 1
      // if the content's lower edge lies below the view's.
      out[axis] = v.min()[axis] > c.min()[axis] + 0.001f ? 1.0f : 0.0f;
    } else {
      // With the view at 0..100 and the content at -50..250, 200 units are hidden and the result
      // is 50 / 200 = 0.25. An over-scrolled content gives values below 0 or above 1.
      out[axis] = (v.min()[axis] - c.min()[axis]) / hidden;
    }
  }
  return out;
}

void ScrollRect::SetNormalizedAxis(int axis, float value) {
  RectTransform* c = content.Get();
  if (!c) return;
  const Rect v = ViewBounds();
  const Rect b = ContentBounds();
  const float hidden = b.size()[axis] - v.size()[axis];
  // The inverse of normalizedPosition: 0.25 with 200 hidden units puts the content's lower edge 50
  // below the view's. The distance from the present edge is then added to the anchored position.
  const float contentMin = v.min()[axis] - value * hidden;
  Vector2 position = c->anchoredPosition();
  position[axis] += contentMin - b.min()[axis];
  c->SetAnchoredPosition(position);
  // Otherwise remaining inertia would carry the content away from the position just set.
  velocity_[axis] = 0;
}

void ScrollRect::SetNormalizedPosition(Vector2 position) {
  SetNormalizedAxis(0, position.x);
  SetNormalizedAxis(1, position.y);
}
void ScrollRect::SetHorizontalNormalizedPosition(float value) { SetNormalizedAxis(0, value); }
void ScrollRect::SetVerticalNormalizedPosition(float value) { SetNormalizedAxis(1, value); }

void ScrollRect::HookScrollbars() {
  // Scrollbars may be set or swapped at any time; follow the current ones.
  if (!(hookedH_ == horizontalScrollbar)) {
    hookedH_ = horizontalScrollbar;
    // The old subscription goes first, even if no new bar is set, so a replaced bar no longer
    // moves the content.
    hbarSub_.Reset();
    if (Scrollbar* bar = horizontalScrollbar.Get())
      hbarSub_ = bar->OnValueChanged.Subscribe([this](float v) { SetNormalizedAxis(0, v); });
  }
  if (!(hookedV_ == verticalScrollbar)) {
    hookedV_ = verticalScrollbar;
    vbarSub_.Reset();
    if (Scrollbar* bar = verticalScrollbar.Get())
      vbarSub_ = bar->OnValueChanged.Subscribe([this](float v) { SetNormalizedAxis(1, v); });
  }
}

void ScrollRect::Start() {
  HookScrollbars();
  // Taking the starting position as already seen keeps the first LateUpdate from raising
  // OnValueChanged unless the content has moved since.
  if (RectTransform* c = content.Get()) prevPosition_ = c->anchoredPosition();
  hasPrev_ = true;
  UpdateScrollbars();
}

void ScrollRect::UpdateScrollbars() {
  const Rect v = ViewBounds();
  const Rect c = ContentBounds();
  const Vector2 n = normalizedPosition();
  if (Scrollbar* bar = horizontalScrollbar.Get()) {
    // The handle shows the visible share: a view of 100 over a content of 400 gives 0.25. A
    // content without width fills the bar.
    bar->SetSize(c.width > 0 ? std::clamp(v.width / c.width, 0.0f, 1.0f) : 1.0f);
    // A notifying call would come back through the bar's handler into SetNormalizedAxis, which
    // moves the content and clears its velocity.
    bar->SetValueWithoutNotify(n.x);
  }
  if (Scrollbar* bar = verticalScrollbar.Get()) {
    bar->SetSize(c.height > 0 ? std::clamp(v.height / c.height, 0.0f, 1.0f) : 1.0f);
    bar->SetValueWithoutNotify(n.y);
  }
}

void ScrollRect::OnInitializePotentialDrag(PointerEventData& eventData) {
  if (eventData.button != PointerButton::Left) return;
  velocity_ = {};
}

void ScrollRect::OnBeginDrag(PointerEventData& eventData) {
  if (eventData.button != PointerButton::Left || !isActiveAndEnabled()) return;
  RectTransform* view = ViewRect();
  RectTransform* c = content.Get();
  if (!view || !c) return;
  // Pointer and content starts are recorded as a pair. OnDrag works from them rather than from the
  // previous step, so resistance at the edges does not add up over a drag.
  pointerStartLocal_ = view->ScreenToLocal(eventData.position);
  contentStartPosition_ = c->anchoredPosition();
  dragging_ = true;
}

void ScrollRect::OnDrag(PointerEventData& eventData) {
  if (!dragging_ || eventData.button != PointerButton::Left || !isActiveAndEnabled()) return;
  RectTransform* view = ViewRect();
  RectTransform* c = content.Get();
  if (!view || !c) return;
  const Vector2 local = view->ScreenToLocal(eventData.position);
  Vector2 position = contentStartPosition_ + (local - pointerStartLocal_);
  // CalculateOffset expects a move relative to where the content is now, not to where the drag
  // began.
  const Vector2 offset = CalculateOffset(position - c->anchoredPosition());
  position += offset;
  if (movementType == MovementType::Elastic) {
    const Rect v = ViewBounds();
    for (int axis = 0; axis < 2; ++axis) {
      // Adding the offset put the content on its limit; this lets it out again by the damped
      // amount. An offset of -100 in a view of 200 leaves it about 43 past the limit. Clamped
      // stays on the limit.
      if (offset[axis] != 0) position[axis] -= RubberDelta(offset[axis], v.size()[axis]);
    }
  }
  SetContentAnchoredPosition(position);
}

void ScrollRect::OnEndDrag(PointerEventData& eventData) {
  if (eventData.button != PointerButton::Left) return;
  dragging_ = false;
}

void ScrollRect::OnScroll(PointerEventData& eventData) {
  if (!isActiveAndEnabled()) return;
  RectTransform* c = content.Get();
  if (!c) return;
  Vector2 delta = eventData.scrollDelta;
  // A wheel turns a vertical list; a list that only scrolls sideways takes
  // it sideways.
  if (vertical && !horizontal) {
    // The stronger wheel direction wins, so a sideways wheel also moves a vertical list.
    if (std::fabs(delta.x) > std::fabs(delta.y)) delta.y = delta.x;
    delta.x = 0;
  }
  if (horizontal && !vertical) {
    if (std::fabs(delta.y) > std::fabs(delta.x)) delta.x = delta.y;
    delta.y = 0;
  }
  Vector2 position = c->anchoredPosition();
  position.x += delta.x * scrollSensitivity;
  position.y -= delta.y * scrollSensitivity;
  // Only Clamped is held back here; an Elastic content may overshoot and is pulled back by
  // LateUpdate.
  if (movementType == MovementType::Clamped) position += CalculateOffset(position - c->anchoredPosition());
  SetContentAnchoredPosition(position);
}

void ScrollRect::OnDisable() {
  dragging_ = false;
  velocity_ = {};
}

// Returns 0 when LateUpdate has work to do and infinity when it has none. The tests mirror
// LateUpdate, so a new reason to act there needs a test here too.
double ScrollRect::IdleSeconds() const {
  if (!keepsBaseUpdate()) return 0;
  // A swapped bar is only hooked up by LateUpdate, so that has to run.
  if (!(hookedH_ == horizontalScrollbar) || !(hookedV_ == verticalScrollbar)) return 0;
  const RectTransform* c = content.Get();
  if (!c) return std::numeric_limits<double>::infinity();
  if (dragging_ || velocity_ != Vector2() || !hasPrev_ || c->anchoredPosition() != prevPosition_) return 0;
  // Someone else (a layout pass, a resize) may have left the content out of
  // its bounds; LateUpdate then springs or clamps it back.
  if (CalculateOffset({0, 0}) != Vector2()) return 0;
  return std::numeric_limits<double>::infinity();
}

void ScrollRect::LateUpdate() {
  HookScrollbars();
  RectTransform* c = content.Get();
  if (!c) return;
  const float dt = static_cast<float>(Time::unscaledDeltaTime());
  const Vector2 offset = CalculateOffset({0, 0});
  if (!dragging_ && dt > 0 && (offset != Vector2() || velocity_ != Vector2())) {
    Vector2 position = c->anchoredPosition();
    for (int axis = 0; axis < 2; ++axis) {
      if (movementType == MovementType::Elastic && offset[axis] != 0) {
        float speed = velocity_[axis];
        const float smooth = elasticity;
        // The target is the present position plus the correction, which is the limit itself.
        position[axis] = SmoothDamp(position[axis], position[axis] + offset[axis], speed, smooth, dt);
        // Speeds below 1 unit per second are cut to 0 so that the movement ends and IdleSeconds
        // can report idle.
        if (std::fabs(speed) < 1) speed = 0;
        velocity_[axis] = speed;
      } else if (inertia) {
        // The power makes the slowdown independent of the frame rate: at a rate of 0.135, a speed
        // of 1000 is 135 after one second, however many frames that took.
        velocity_[axis] *= std::pow(decelerationRate, dt);
        if (std::fabs(velocity_[axis]) < 1) velocity_[axis] = 0;
        position[axis] += velocity_[axis] * dt;
      } else {
        velocity_[axis] = 0;
      }
    }
    if (movementType == MovementType::Clamped) {
      const Vector2 clamp = CalculateOffset(position - c->anchoredPosition());
      position += clamp;
      // An axis that hit its limit loses its velocity, or it would keep pushing against the edge.
      for (int axis = 0; axis < 2; ++axis)
        if (clamp[axis] != 0) velocity_[axis] = 0;
    }
    SetContentAnchoredPosition(position);
  }
  const Vector2 now = c->anchoredPosition();
  if (dragging_ && inertia && dt > 0) {
    // Measures how fast the content really moved during the drag, so release carries on at that
    // speed. The blend evens out jumps: a frame of 0.02 s takes in 20 percent of the new value,
    // one of 0.1 s or longer all of it.
    const Vector2 fresh = (now - prevPosition_) / dt;
    velocity_ = Vector2::Lerp(velocity_, fresh, std::min(1.0f, dt * 10));
  }
  if (!hasPrev_ || now != prevPosition_) {
    hasPrev_ = true;
    // Stored before the event is raised, so a move made by a listener counts as a new change in
    // the next LateUpdate.
    prevPosition_ = now;
    UpdateScrollbars();
    OnValueChanged.Raise(normalizedPosition());
  }
}

}  // namespace kx::ui
