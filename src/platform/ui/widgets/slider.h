// Slider: a value between minValue and maxValue chosen by dragging along the
// control. fillRect (the filled part of the track) and handleRect (the knob)
// are anchored to show the value: the fill spans from the start of its
// parent to the value, the handle sits at the value. A press anywhere on the
// slider moves the value to the pointer, a drag follows it.
//
// Scrollbar: the same idea for scroll areas: `size` is the visible share of
// the content (the handle's length), `value` 0..1 the position.
#pragma once

#include <cstdint>

#include "platform/engine/event.h"
#include "platform/engine/weak_ref.h"
#include "platform/ui/widgets/selectable.h"

namespace kx::ui {

class RectTransform;

enum class SliderDirection : int32_t { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };

class Slider : public Selectable, public IDragHandler, public IInitializePotentialDragHandler {
 public:
  WeakRef<RectTransform> fillRect;
  WeakRef<RectTransform> handleRect;
  SliderDirection direction = SliderDirection::LeftToRight;
  Event<float> OnValueChanged;

  float minValue() const { return minValue_; }
  float maxValue() const { return maxValue_; }
  bool wholeNumbers() const { return wholeNumbers_; }
  void SetRange(float minValue, float maxValue);
  void SetWholeNumbers(bool value);

  float value() const { return value_; }
  // Clamped (and rounded with wholeNumbers); raises OnValueChanged when the
  // value changes.
  void SetValue(float value);
  void SetValueWithoutNotify(float value);
  float normalizedValue() const;
  void SetNormalizedValue(float value);

  void OnPointerDown(PointerEventData& eventData) override;
  void OnDrag(PointerEventData& eventData) override;
  void OnInitializePotentialDrag(PointerEventData& eventData) override;

 protected:
  void Start() override;

 private:
  void Set(float value, bool notify);
  void UpdateVisuals();
  void UpdateDrag(const PointerEventData& eventData);

  float minValue_ = 0;
  float maxValue_ = 1;
  bool wholeNumbers_ = false;
  float value_ = 0;
};

enum class ScrollbarDirection : int32_t { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };

class Scrollbar : public Selectable, public IBeginDragHandler, public IDragHandler {
 public:
  WeakRef<RectTransform> handleRect;
  ScrollbarDirection direction = ScrollbarDirection::BottomToTop;
  Event<float> OnValueChanged;

  float value() const { return value_; }
  void SetValue(float value);
  void SetValueWithoutNotify(float value);
  float size() const { return size_; }
  void SetSize(float size);

  void OnBeginDrag(PointerEventData& eventData) override;
  void OnDrag(PointerEventData& eventData) override;

 private:
  void UpdateVisuals();
  float value_ = 0;
  float size_ = 0.2f;
  Vector2 dragOffset_;
};

}  // namespace kx::ui
