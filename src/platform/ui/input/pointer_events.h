// Pointer events: what the input routing (desktop mouse, phone touches, test
// scripts) delivers to components. A component takes an event by
// implementing the handler interface:
//
//   class Knob : public Component, public IBeginDragHandler, public IDragHandler {
//     void OnBeginDrag(PointerEventData& e) override { ... }
//     void OnDrag(PointerEventData& e) override { ... }
//   };
//
// Routing (done by the input module): on press, the top-most raycast target
// under the pointer (Raycaster) is found; the down event goes to the nearest
// element at or above it with an enabled IPointerDownHandler (see
// FindEventHandler); the click and drag handlers are looked up the same way
// from the pressed target. Positions are screen pixels, y-up (geometry.h).
//
// Threading: frame thread only.
#pragma once

#include <cstdint>

#include "platform/engine/component.h"
#include "platform/engine/element.h"
#include "platform/engine/weak_ref.h"
#include "platform/ui/layout/geometry.h"

namespace kx::ui {

enum class PointerButton : int32_t { Left = 0, Right = 1, Middle = 2 };

struct PointerEventData {
  // Touch index, or -1 for the left mouse button (-2 right, -3 middle).
  int pointerId = 0;
  PointerButton button = PointerButton::Left;
  Vector2 position;       // now
  Vector2 delta;          // since the previous event of this pointer
  Vector2 pressPosition;  // where the press began
  Vector2 scrollDelta;    // wheel, for IScrollHandler
  double pressTime = 0;   // Time::realtimeSinceStartup of the press
  int clickCount = 0;     // 1 for a single tap, 2 for a double tap, ...
  bool dragging = false;  // moved beyond the drag threshold since the press
  bool eligibleForClick = false;
  // Set by a handler that consumed the event (Use()).
  bool used = false;

  // The element the pointer is over now (top-most raycast target), the one
  // it was pressed on, and the ones receiving the press and the drag.
  WeakRef<Element> pointerCurrentRaycast;
  WeakRef<Element> pointerPressRaycast;
  WeakRef<Element> pointerPress;
  WeakRef<Element> pointerDrag;
  WeakRef<Element> pointerEnter;

  void Use() { used = true; }
  // Pointer movement since the press.
  Vector2 totalDelta() const { return position - pressPosition; }
};

class IPointerEnterHandler {
 public:
  virtual ~IPointerEnterHandler() = default;
  virtual void OnPointerEnter(PointerEventData& eventData) = 0;
};
class IPointerExitHandler {
 public:
  virtual ~IPointerExitHandler() = default;
  virtual void OnPointerExit(PointerEventData& eventData) = 0;
};
class IPointerDownHandler {
 public:
  virtual ~IPointerDownHandler() = default;
  virtual void OnPointerDown(PointerEventData& eventData) = 0;
};
class IPointerUpHandler {
 public:
  virtual ~IPointerUpHandler() = default;
  virtual void OnPointerUp(PointerEventData& eventData) = 0;
};
// Press and release over the same element without a drag in between.
class IPointerClickHandler {
 public:
  virtual ~IPointerClickHandler() = default;
  virtual void OnPointerClick(PointerEventData& eventData) = 0;
};
// Sent on press to the element that would receive a drag, before it starts.
class IInitializePotentialDragHandler {
 public:
  virtual ~IInitializePotentialDragHandler() = default;
  virtual void OnInitializePotentialDrag(PointerEventData& eventData) = 0;
};
class IBeginDragHandler {
 public:
  virtual ~IBeginDragHandler() = default;
  virtual void OnBeginDrag(PointerEventData& eventData) = 0;
};
class IDragHandler {
 public:
  virtual ~IDragHandler() = default;
  virtual void OnDrag(PointerEventData& eventData) = 0;
};
class IEndDragHandler {
 public:
  virtual ~IEndDragHandler() = default;
  virtual void OnEndDrag(PointerEventData& eventData) = 0;
};
class IScrollHandler {
 public:
  virtual ~IScrollHandler() = default;
  virtual void OnScroll(PointerEventData& eventData) = 0;
};

// The first enabled, active component implementing H on `element` (in
// component order); null if none.
template <class H>
H* GetEventHandlerOn(const Element* element) {
  if (!element || !element->ActiveInHierarchy()) return nullptr;
  for (Component* c : element->GetComponents<Component>()) {
    if (!c->isActiveAndEnabled()) continue;
    if (auto* h = dynamic_cast<H*>(c)) return h;
  }
  return nullptr;
}

// The nearest element at or above `element` that has an H handler.
template <class H>
Element* FindEventHandler(Element* element) {
  for (Element* e = element; e; e = e->parent()) {
    if (GetEventHandlerOn<H>(e)) return e;
  }
  return nullptr;
}

// Calls `method` on the nearest H at or above `element`. Returns the element
// that handled it, or null.
template <class H>
Element* ExecuteHierarchy(Element* element, PointerEventData& eventData, void (H::*method)(PointerEventData&)) {
  Element* target = FindEventHandler<H>(element);
  if (!target) return nullptr;
  if (H* h = GetEventHandlerOn<H>(target)) (h->*method)(eventData);
  return target;
}

}  // namespace kx::ui
