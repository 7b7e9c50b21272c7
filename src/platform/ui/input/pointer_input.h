// PointerInput: turns raw pointer samples into the pointer events of
// pointer_events.h and hands the same samples to the gesture library.
//
// A backend (the desktop window, the phone, ScriptedPointer in tests)
// Submit()s samples at any point of the frame; they are processed in order in
// this component's Update, so handlers always run in the update step.
//
// Routing, per pointer:
//   down   the top-most raycast target under the pointer (Raycaster; a
//          CanvasGroup with blocksRaycasts off hides its subtree) is the
//          press raycast. IPointerDownHandler goes to the nearest element at
//          or above it that has one; that element (else the nearest click
//          handler) becomes the pressed element. The nearest IDragHandler
//          becomes the drag target and gets OnInitializePotentialDrag.
//   move   once the pointer is dragThresholdPixels() away from its press,
//          the drag target gets OnBeginDrag, then OnDrag on every move; a
//          pressed element other than the drag target is released then
//          (OnPointerUp, no click).
//   up     OnPointerUp to the pressed element; OnPointerClick to it when the
//          nearest click handler under the pointer is still that element and
//          no drag took the press; OnEndDrag to the drag target if dragging.
//   cancel like up, without the click.
//   scroll IScrollHandler, nearest at or above the target under the mouse.
// Enter and exit go to every handler between the old and the new target up
// to their common ancestor; fingers enter on down and exit on lift, the
// mouse also hovers with no button down.
//
// "Nearest" skips elements that an enclosing CanvasGroup makes not
// interactable: a touch on a greyed-out control inside a scroll area still
// scrolls the area, but the control hears nothing.
//
// Handlers may destroy elements (the press and drag targets are weak).
//
// Threading: frame thread only.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/element.h"
#include "platform/engine/weak_ref.h"
#include "platform/ui/widgets/graphic.h"
#include "platform/ui/input/pointer_sample.h"
#include "platform/ui/input/pointer_events.h"

namespace kx::ui {

struct PointerInputSettings {
  // Pixels between press and pointer before a drag begins. 0 derives it from
  // the screen's density: dragThresholdCentimetres at Screen::dpi().
  int dragThreshold = 0;
  // The usual touch slop of a phone: 8 density-independent pixels.
  float dragThresholdCentimetres = 0.127f;
  // Dots per inch for the derivation; 0: Screen::dpi().
  float dpi = 0;
  // Presses on the same element within this time count as one multi-click.
  double multiClickSeconds = 0.3;
};

class PointerInput : public Component {
 public:
  // The enabled instance the host made (the last one enabled), or null.
  static PointerInput* Current();

  PointerInputSettings settings;
  int dragThresholdPixels() const;

  // Queues a sample for this frame's update (or the next frame's when the
  // update already ran).
  void Submit(const PointerSample& sample);
  void Down(int pointerId, Vector2 position, PointerButton button = PointerButton::Left);
  void Move(int pointerId, Vector2 position);
  void Up(int pointerId, Vector2 position);
  void Cancel(int pointerId);
  void Scroll(Vector2 position, Vector2 delta);

  // Processes the queued samples now.
  void ProcessPending();
  size_t pendingCount() const { return pending_.size(); }

  // Pointers currently down, by id.
  std::vector<int> pressedPointers() const;
  // The event data of a pointer seen so far (null when unknown).
  const PointerEventData* pointerData(int pointerId) const;

  // Every processed sample with the top-most target under it (null over
  // nothing): the feed of the gesture library, raised after the routing.
  Event<const PointerSample&, Element*> OnSample;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 public:
  // Samples come in from the host's event pump, inside a frame.
  double IdleSeconds() const override;

 protected:

 private:
  struct Pointer {
    PointerEventData data;
    bool pressed = false;
    WeakRef<Element> lastClicked;
    double lastClickTime = -1;
  };

  void Process(PointerSample sample);
  void HandleDown(Pointer& p, const PointerSample& s, Element* hit);
  void HandleMove(Pointer& p, const PointerSample& s, Element* hit);
  void HandleUp(Pointer& p, const PointerSample& s, Element* hit, bool cancelled);
  void UpdateHover(Pointer& p, Element* hit);
  void ReleaseAll();

  std::deque<PointerSample> pending_;
  std::map<int, Pointer> pointers_;
  bool processing_ = false;
};

// The nearest element at or above `element` with an enabled H handler that
// no enclosing CanvasGroup makes non-interactable.
template <class H>
Element* FindInteractableHandler(Element* element) {
  for (Element* e = element; e; e = e->parent()) {
    if (e->IsDestroying()) continue;
    if (GetEventHandlerOn<H>(e) && CanvasGroup::AllowsInteraction(e)) return e;
  }
  return nullptr;
}

// The element that an input host normally adds at start: a root
// "EventSystem", kept across scenes, with a PointerInput and a
// GestureLibrary (gestures/gesture_library.h). Returns the PointerInput.
PointerInput* CreateEventSystem();

}  // namespace kx::ui
