/*
 * Maps pointer positions to values and values back to anchors for two draggable controls. In the
 * slider, presses and drags pass through UpdateDrag and SetNormalizedValue to Set, which limits,
 * stores and draws the value before raising the event. The scrollbar first notes where its handle
 * was grabbed, then uses that offset in each drag step. Both work in the local space of the track
 * and mirror the fraction for reversed directions, once when drawing and once when reading the
 * pointer.
 */
#include "platform/ui/widgets/slider.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/layout/rect_transform.h"

namespace kx::ui {
namespace {

int AxisOf(SliderDirection d) {
  return d == SliderDirection::LeftToRight || d == SliderDirection::RightToLeft ? 0 : 1;
}
// Fractions grow from the low end of each axis, so the two directions starting at the high end
// must be mirrored as 1 - n.
bool Reversed(SliderDirection d) { return d == SliderDirection::RightToLeft || d == SliderDirection::TopToBottom; }

// Anchors a rectangle along one axis of its parent, spanning [from, to].
void AnchorAlong(RectTransform* rect, int axis, float from, float to) {
  Vector2 min = rect->anchorMin();
  Vector2 max = rect->anchorMax();
  min[axis] = from;
  max[axis] = to;
  // The other axis stretches over the whole parent, so only the chosen axis shows the value.
  min[1 - axis] = 0;
  max[1 - axis] = 1;
  rect->SetAnchors(min, max);
}

}  // namespace

// The stored value is limited again, so narrowing the range can raise OnValueChanged: 8 under a
// new range of 0 to 5 becomes 5.
void Slider::SetRange(float minValue, float maxValue) {
  minValue_ = minValue;
  maxValue_ = maxValue;
  Set(value_, true);
  UpdateVisuals();
}

void Slider::SetWholeNumbers(bool value) {
  wholeNumbers_ = value;
  Set(value_, true);
  UpdateVisuals();
}

void Slider::SetValue(float value) { Set(value, true); }
void Slider::SetValueWithoutNotify(float value) { Set(value, false); }

float Slider::normalizedValue() const {
  // Equal ends would divide by zero. A range given backwards still works, since both differences
  // change sign together.
  if (maxValue_ == minValue_) return 0;
  return std::clamp((value_ - minValue_) / (maxValue_ - minValue_), 0.0f, 1.0f);
}

void Slider::SetNormalizedValue(float value) {
  Set(minValue_ + (maxValue_ - minValue_) * std::clamp(value, 0.0f, 1.0f), true);
}

void Slider::Set(float value, bool notify) {
  // std::clamp needs its low bound first, and SetRange accepts the ends in either order.
  const float lo = std::min(minValue_, maxValue_);
  const float hi = std::max(minValue_, maxValue_);
  float v = std::clamp(value, lo, hi);
  if (wholeNumbers_) v = std::round(v);
  // An unchanged value still redraws, because a new range moves its position: 5 sits at 0.5 in 0
  // to 10 but at 0.25 in 0 to 20.
  if (v == value_) {
    UpdateVisuals();
    return;
  }
  // Stored and drawn before the event, so a handler that reads value() gets the new one.
  value_ = v;
  UpdateVisuals();
  if (notify) OnValueChanged.Raise(v);
}

void Slider::Start() { UpdateVisuals(); }

void Slider::UpdateVisuals() {
  const int axis = AxisOf(direction);
  const float n = normalizedValue();
  if (RectTransform* fill = fillRect.Get()) {
    if (Reversed(direction)) {
      // A reversed fill grows from the high end: n = 0.3 covers 0.7 to 1.
      AnchorAlong(fill, axis, 1 - n, 1);
    } else {
      AnchorAlong(fill, axis, 0, n);
    }
  }
  if (RectTransform* handle = handleRect.Get()) {
    const float at = Reversed(direction) ? 1 - n : n;
    AnchorAlong(handle, axis, at, at);
  }
}

void Slider::UpdateDrag(const PointerEventData& eventData) {
  // The track is the parent of the handle (or of the fill), else the slider.
  RectTransform* track = nullptr;
  if (RectTransform* handle = handleRect.Get()) track = handle->parentRect();
  if (!track) {
    if (RectTransform* fill = fillRect.Get()) track = fill->parentRect();
  }
  if (!track) track = GetComponent<RectTransform>();
  if (!track) return;
  const int axis = AxisOf(direction);
  const Rect r = track->rect();
  const float length = r.size()[axis];
  // Written as a negation so that NaN is rejected along with zero and negative lengths.
  if (!(length > 0)) return;
  const Vector2 local = track->ScreenToLocal(eventData.position);
  // With a track starting at -100 and 200 long, a pointer at 50 gives 0.75, or 0.25 once reversed.
  float n = (local[axis] - r.min()[axis]) / length;
  n = std::clamp(n, 0.0f, 1.0f);
  SetNormalizedValue(Reversed(direction) ? 1 - n : n);
}

void Slider::OnPointerDown(PointerEventData& eventData) {
  Selectable::OnPointerDown(eventData);
  if (eventData.button != PointerButton::Left || !IsInteractable()) return;
  UpdateDrag(eventData);
}

void Slider::OnDrag(PointerEventData& eventData) {
  if (eventData.button != PointerButton::Left || !IsInteractable()) return;
  UpdateDrag(eventData);
}

void Slider::OnInitializePotentialDrag(PointerEventData&) {}

// --- Scrollbar ---

namespace {
int AxisOf(ScrollbarDirection d) {
  return d == ScrollbarDirection::LeftToRight || d == ScrollbarDirection::RightToLeft ? 0 : 1;
}
bool Reversed(ScrollbarDirection d) {
  return d == ScrollbarDirection::RightToLeft || d == ScrollbarDirection::TopToBottom;
}
}  // namespace

void Scrollbar::SetValue(float value) {
  const float v = std::clamp(value, 0.0f, 1.0f);
  if (v == value_) return;
  value_ = v;
  UpdateVisuals();
  OnValueChanged.Raise(v);
}

// Redraws even when the value is the same, unlike SetValue, which returns early.
void Scrollbar::SetValueWithoutNotify(float value) {
  value_ = std::clamp(value, 0.0f, 1.0f);
  UpdateVisuals();
}

void Scrollbar::SetSize(float size) {
  size_ = std::clamp(size, 0.0f, 1.0f);
  UpdateVisuals();
}

void Scrollbar::UpdateVisuals() {
  RectTransform* handle = handleRect.Get();
  if (!handle) return;
  const int axis = AxisOf(direction);
  // Scaling by 1 - size_ keeps the handle inside the track: with size 0.2, value 0.5 spans 0.4 to
  // 0.6 and value 1 spans 0.8 to 1.
  const float start = (Reversed(direction) ? 1 - value_ : value_) * (1 - size_);
  AnchorAlong(handle, axis, start, start + size_);
  handle->SetSizeDelta({0, 0});
  handle->SetAnchoredPosition({0, 0});
}

void Scrollbar::OnBeginDrag(PointerEventData& eventData) {
  RectTransform* handle = handleRect.Get();
  RectTransform* track = handle ? handle->parentRect() : nullptr;
  if (!handle || !track) return;
  const Vector2 local = track->ScreenToLocal(eventData.position);
  const Rect h = handle->rect();
  const Vector2 handleCenter = track->ScreenToLocal(handle->LocalToScreen(h.center()));
  // Keeps the grabbed point under the pointer during the drag. A drag begun off the handle gets no
  // offset, so OnDrag centres the handle on the pointer.
  dragOffset_ = handle->ContainsScreenPoint(eventData.position) ? local - handleCenter : Vector2();
}

void Scrollbar::OnDrag(PointerEventData& eventData) {
  if (!IsInteractable()) return;
  RectTransform* handle = handleRect.Get();
  RectTransform* track = handle ? handle->parentRect() : nullptr;
  if (!handle || !track) return;
  const int axis = AxisOf(direction);
  const Rect r = track->rect();
  const float handleLength = r.size()[axis] * size_;
  const float free = r.size()[axis] - handleLength;
  // A handle as long as the track has nowhere to go, and dividing by the free length would fail.
  if (!(free > 0)) return;
  const Vector2 local = track->ScreenToLocal(eventData.position) - dragOffset_;
  // Inverse of the placement in UpdateVisuals, measured at the handle's centre: on a track from 0
  // to 100 with size 0.2, a pointer at 50 gives (50 - 10) / 80 = 0.5.
  float v = (local[axis] - r.min()[axis] - handleLength * 0.5f) / free;
  v = std::clamp(v, 0.0f, 1.0f);
  SetValue(Reversed(direction) ? 1 - v : v);
}

}  // namespace kx::ui
