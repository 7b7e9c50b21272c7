// ScrollRect: a scroll area. `content` moves inside `viewport` (its own
// rectangle when not set; put a RectMask on the viewport to clip) as the
// player drags; on release it keeps moving with inertia, slowing by
// decelerationRate per second, and an over-scrolled content springs back
// (Elastic) or never leaves the bounds (Clamped).
//
// normalizedPosition is (0, 0) with the content at its lower-left limit and
// (1, 1) at its upper-right one, per scrolling axis; a content no larger
// than the viewport on an axis reads 0 there (vertical lists therefore read
// 1 at their top). OnValueChanged carries it after every move.
#pragma once

#include <cstdint>

#include "platform/engine/component.h"
#include "platform/engine/event.h"
#include "platform/engine/weak_ref.h"
#include "platform/ui/layout/geometry.h"
#include "platform/ui/input/pointer_events.h"

namespace kx::ui {

class RectTransform;
class Scrollbar;

enum class MovementType : int32_t { Unrestricted = 0, Elastic = 1, Clamped = 2 };

class ScrollRect : public Component,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler,
                   public IScrollHandler {
 public:
  WeakRef<RectTransform> content;
  WeakRef<RectTransform> viewport;
  bool horizontal = true;
  bool vertical = true;
  MovementType movementType = MovementType::Elastic;
  // Time to spring back, roughly (seconds).
  float elasticity = 0.1f;
  bool inertia = true;
  // Share of the velocity left after one second.
  float decelerationRate = 0.135f;
  // Wheel movement per wheel step, in layout units.
  float scrollSensitivity = 40;
  WeakRef<Scrollbar> horizontalScrollbar;
  WeakRef<Scrollbar> verticalScrollbar;
  Event<Vector2> OnValueChanged;

  Vector2 velocity() const { return velocity_; }
  void SetVelocity(Vector2 velocity) { velocity_ = velocity; }
  void StopMovement() { velocity_ = {}; }
  bool isDragging() const { return dragging_; }

  Vector2 normalizedPosition() const;
  void SetNormalizedPosition(Vector2 position);
  float horizontalNormalizedPosition() const { return normalizedPosition().x; }
  float verticalNormalizedPosition() const { return normalizedPosition().y; }
  void SetHorizontalNormalizedPosition(float value);
  void SetVerticalNormalizedPosition(float value);

  // How far the content lies outside its bounds (0 within them), in layout
  // units of the viewport.
  Vector2 OverScroll() const;
  // Content bounds larger than the viewport on the axis (it can scroll).
  bool CanScroll(int axis) const;

  void OnInitializePotentialDrag(PointerEventData& eventData) override;
  void OnBeginDrag(PointerEventData& eventData) override;
  void OnDrag(PointerEventData& eventData) override;
  void OnEndDrag(PointerEventData& eventData) override;
  void OnScroll(PointerEventData& eventData) override;

  // Idle when not dragged, not moving with inertia, not springing back, and
  // the content is where the scroll bars and listeners last saw it.
  double IdleSeconds() const override;

 protected:
  void Start() override;
  void LateUpdate() override;
  void OnDisable() override;

 private:
  RectTransform* ViewRect() const;
  // Content and viewport rectangles in the viewport's local space.
  Rect ContentBounds() const;
  Rect ViewBounds() const;
  Vector2 CalculateOffset(Vector2 delta) const;
  void SetContentAnchoredPosition(Vector2 position);
  void UpdateScrollbars();
  void SetNormalizedAxis(int axis, float value);

  Vector2 velocity_;
  Vector2 pointerStartLocal_;
  Vector2 contentStartPosition_;
  Vector2 prevPosition_;
  bool dragging_ = false;
  bool hasPrev_ = false;
  void HookScrollbars();
  Subscription hbarSub_;
  Subscription vbarSub_;
  WeakRef<Scrollbar> hookedH_;
  WeakRef<Scrollbar> hookedV_;
};

}  // namespace kx::ui
