/*
 * Queues raw samples and routes them one at a time: Process() hit-tests the position, hands the
 * sample to the handler for its phase and then raises OnSample. The Pointer record kept per id
 * carries a press from sample to sample. HandleDown picks the press and drag targets, HandleMove
 * turns distance into a drag, and HandleUp settles the click and the end of the drag before it
 * clears both targets. Component handlers run in between and may change the tree, so targets are
 * held weakly and read again after such calls.
 */
#include "platform/ui/input/pointer_input.h"

#include <limits>
#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/engine/engine.h"
#include "platform/engine/time.h"
#include "platform/ui/gestures/gesture_library.h"
#include "platform/ui/input/raycaster.h"
#include "platform/ui/render/screen.h"

namespace kx::ui {
namespace {

WeakRef<PointerInput>& CurrentSlot() {
  static WeakRef<PointerInput> current;
  return current;
}

// Looks for the handler on `element` itself, not on its parents; callers do the upward search
// first. Null is accepted, so an expired weak target can be passed straight in.
template <class H>
void Send(Element* element, PointerEventData& data, void (H::*method)(PointerEventData&)) {
  if (!element) return;
  if (H* handler = GetEventHandlerOn<H>(element)) (handler->*method)(data);
}

bool IsAncestorOrSelf(const Element* ancestor, const Element* element) {
  for (const Element* e = element; e; e = e->parent()) {
    if (e == ancestor) return true;
  }
  return false;
}

// Climbs from `a` and stops at the first element that also contains `b`. Null when either is null
// or they share no root, which makes UpdateHover run the whole chain on both sides.
Element* CommonAncestor(Element* a, Element* b) {
  for (Element* e = a; e; e = e->parent()) {
    if (IsAncestorOrSelf(e, b)) return e;
  }
  return nullptr;
}

PointerSample Sample(PointerPhase phase, int pointerId, Vector2 position) {
  PointerSample s;
  s.phase = phase;
  s.pointerId = pointerId;
  s.position = position;
  return s;
}

}  // namespace

PointerInput* PointerInput::Current() { return CurrentSlot().Get(); }

// An explicit pixel count wins over the density. With the default 0.127 cm at 440 dpi the result
// is 0.127 / 2.54 * 440 = 22 pixels. The minimum of 1 keeps a move of zero length from starting a
// drag.
int PointerInput::dragThresholdPixels() const {
  if (settings.dragThreshold > 0) return settings.dragThreshold;
  const float dpi = settings.dpi > 0 ? settings.dpi : Screen::dpi();
  const float pixels = settings.dragThresholdCentimetres / 2.54f * dpi;
  return std::max(1, static_cast<int>(std::lround(pixels)));
}

void PointerInput::Submit(const PointerSample& sample) { pending_.push_back(sample); }

void PointerInput::Down(int pointerId, Vector2 position, PointerButton button) {
  PointerSample s = Sample(PointerPhase::Down, pointerId, position);
  s.button = button;
  Submit(s);
}

void PointerInput::Move(int pointerId, Vector2 position) {
  Submit(Sample(PointerPhase::Move, pointerId, position));
}

void PointerInput::Up(int pointerId, Vector2 position) {
  Submit(Sample(PointerPhase::Up, pointerId, position));
}

// The caller gives no position, so the cancel reuses the last processed one, or the default
// Vector2 for a pointer not seen yet.
void PointerInput::Cancel(int pointerId) {
  const auto it = pointers_.find(pointerId);
  Submit(Sample(PointerPhase::Cancel, pointerId, it != pointers_.end() ? it->second.data.position : Vector2{}));
}

void PointerInput::Scroll(Vector2 position, Vector2 delta) {
  PointerSample s = Sample(PointerPhase::Scroll, kMousePointerId, position);
  s.scrollDelta = delta;
  Submit(s);
}

std::vector<int> PointerInput::pressedPointers() const {
  std::vector<int> ids;
  for (const auto& [id, p] : pointers_) {
    if (p.pressed) ids.push_back(id);
  }
  return ids;
}

const PointerEventData* PointerInput::pointerData(int pointerId) const {
  auto it = pointers_.find(pointerId);
  return it == pointers_.end() ? nullptr : &it->second.data;
}

void PointerInput::OnEnable() { CurrentSlot() = WeakRef<PointerInput>(this); }

void PointerInput::OnDisable() {
  // Dropped first, so that samples still waiting are not routed after the pointers have been
  // released.
  pending_.clear();
  ReleaseAll();
  // Another instance may have been enabled since and taken the slot; leave it alone then.
  if (CurrentSlot().Get() == this) CurrentSlot().Reset();
}

double PointerInput::IdleSeconds() const {
  return keepsBaseLateUpdate() && pending_.empty() ? std::numeric_limits<double>::infinity() : 0.0;
}

void PointerInput::Update() { ProcessPending(); }

void PointerInput::ProcessPending() {
  // A handler that submits (a test, a synthetic replay) queues behind the
  // samples already waiting instead of re-entering.
  if (processing_) return;
  processing_ = true;
  while (!pending_.empty()) {
    // Copied and popped before it is processed: a handler may add to the queue, or clear it by
    // disabling this component, while the sample is in use.
    PointerSample s = pending_.front();
    pending_.pop_front();
    Process(s);
  }
  processing_ = false;
}

void PointerInput::Process(PointerSample s) {
  if (s.time < 0) s.time = Time::realtimeSinceStartup();
  // Tested anew for each sample, so a press sees the tree as the handlers of the previous sample
  // left it.
  Element* hit = Raycaster::ElementAt(s.position);
  if (hit && hit->IsDestroying()) hit = nullptr;
  // Creates the record on first sight of an id. References into a std::map stay valid when other
  // ids are inserted.
  Pointer& p = pointers_[s.pointerId];
  p.data.pointerId = s.pointerId;
  switch (s.phase) {
    case PointerPhase::Down:
      if (p.pressed) HandleUp(p, s, hit, true);  // a lost lift: start over
      HandleDown(p, s, hit);
      break;
    case PointerPhase::Move:
      HandleMove(p, s, hit);
      break;
    case PointerPhase::Up:
    case PointerPhase::Cancel:
      if (!p.pressed) return;  // nothing was down: not a sample to pass on
      HandleUp(p, s, hit, s.phase == PointerPhase::Cancel);
      break;
    case PointerPhase::Scroll: {
      p.data.position = s.position;
      p.data.scrollDelta = s.scrollDelta;
      p.data.pointerCurrentRaycast = hit;
      p.data.used = false;
      Send<IScrollHandler>(FindInteractableHandler<IScrollHandler>(hit), p.data, &IScrollHandler::OnScroll);
      p.data.scrollDelta = {};
      break;
    }
  }
  OnSample.Raise(s, hit);
}

void PointerInput::HandleDown(Pointer& p, const PointerSample& s, Element* hit) {
  PointerEventData& d = p.data;
  d.button = s.button;
  d.position = s.position;
  d.pressPosition = s.position;
  d.delta = {};
  d.pressTime = s.time;
  d.dragging = false;
  d.eligibleForClick = true;
  d.used = false;
  d.pointerCurrentRaycast = hit;
  d.pointerPressRaycast = hit;
  p.pressed = true;
  // Hover goes first, so an element hears OnPointerEnter before OnPointerDown.
  UpdateHover(p, hit);

  WeakRef<Element> press = FindInteractableHandler<IPointerDownHandler>(hit);
  Send<IPointerDownHandler>(press.Get(), d, &IPointerDownHandler::OnPointerDown);
  if (!press) press = FindInteractableHandler<IPointerClickHandler>(hit);
  // Measured from the last click's lift to this press. With 0.3 s, a click lifted at 1.00 and a
  // press on the same element at 1.20 count 2; if that one lifts at 1.25, a press at 1.60 is 0.35
  // s later and starts again at 1.
  if (press && press == p.lastClicked.Get() && s.time - p.lastClickTime < settings.multiClickSeconds) {
    ++d.clickCount;
  } else {
    d.clickCount = 1;
  }
  d.pointerPress = press;

  // The down handler may have changed the tree: look the drag target up on
  // what is still there.
  hit = d.pointerPressRaycast.Get();
  Element* drag = FindInteractableHandler<IDragHandler>(hit);
  d.pointerDrag = drag;
  if (drag) Send<IInitializePotentialDragHandler>(drag, d, &IInitializePotentialDragHandler::OnInitializePotentialDrag);
}

void PointerInput::HandleMove(Pointer& p, const PointerSample& s, Element* hit) {
  PointerEventData& d = p.data;
  // Taken before position is overwritten, since it is the step from the previous event.
  d.delta = s.position - d.position;
  d.position = s.position;
  d.pointerCurrentRaycast = hit;
  d.used = false;
  if (!p.pressed) {
    // Only the mouse hovers; a finger exists only while it touches.
    if (s.pointerId < 0) UpdateHover(p, hit);
    return;
  }
  UpdateHover(p, hit);
  Element* drag = d.pointerDrag.Get();
  if (drag && !d.dragging) {
    const float threshold = static_cast<float>(dragThresholdPixels());
    // Straight-line distance from the press, not the length of the path. At a threshold of 22, an
    // offset of (15, 15) is about 21.2 and still no drag, while (20, 10) is about 22.4 and begins
    // one.
    if (d.totalDelta().length() >= threshold) {
      d.dragging = true;
      Element* press = d.pointerPress.Get();
      // The press is given up in favour of the drag, for example a button inside a scroll area.
      // Clearing pointerPress also keeps HandleUp from sending a second OnPointerUp. If one
      // element has both roles, it keeps its press until the lift.
      if (press && press != drag) {
        Send<IPointerUpHandler>(press, d, &IPointerUpHandler::OnPointerUp);
        d.eligibleForClick = false;
        d.pointerPress = nullptr;
      }
      drag = d.pointerDrag.Get();
      Send<IBeginDragHandler>(drag, d, &IBeginDragHandler::OnBeginDrag);
    }
  }
  // Read again because OnBeginDrag may have destroyed or replaced the target. The move that
  // crosses the threshold thus delivers OnBeginDrag and OnDrag together.
  drag = d.pointerDrag.Get();
  if (d.dragging && drag) Send<IDragHandler>(drag, d, &IDragHandler::OnDrag);
}

void PointerInput::HandleUp(Pointer& p, const PointerSample& s, Element* hit, bool cancelled) {
  PointerEventData& d = p.data;
  d.delta = s.position - d.position;
  d.position = s.position;
  d.pointerCurrentRaycast = hit;
  d.used = false;
  // Cleared before any handler runs: if one disables this component, ReleaseAll() skips this
  // pointer instead of releasing it twice.
  p.pressed = false;

  // A weak copy, so if the up handler destroys the element the click test below fails.
  WeakRef<Element> press = d.pointerPress;
  Send<IPointerUpHandler>(press.Get(), d, &IPointerUpHandler::OnPointerUp);
  if (!cancelled && press && d.eligibleForClick) {
    // Looked up from what lies under the pointer at the lift. A finger that slid off the button
    // gives no click, but one that lifts over the button's label does, as long as the label has no
    // click handler of its own.
    Element* clickTarget = FindInteractableHandler<IPointerClickHandler>(d.pointerCurrentRaycast.Get());
    if (clickTarget && clickTarget == press.Get()) {
      Send<IPointerClickHandler>(clickTarget, d, &IPointerClickHandler::OnPointerClick);
      p.lastClicked = press;
      p.lastClickTime = s.time;
    }
  }
  // Also sent on a cancel, so a drag target can undo what it set up in OnBeginDrag. The targets
  // are cleared afterwards, which lets the handlers still read them.
  if (d.dragging) Send<IEndDragHandler>(d.pointerDrag.Get(), d, &IEndDragHandler::OnEndDrag);
  d.dragging = false;
  d.eligibleForClick = false;
  d.pointerPress = nullptr;
  d.pointerDrag = nullptr;
  // The mouse remains over whatever it points at; a lifted finger or a cancelled pointer leaves
  // everything it had entered.
  UpdateHover(p, s.pointerId < 0 && !cancelled ? d.pointerCurrentRaycast.Get() : nullptr);
}

// Going from C in A/B/C to D in A/D sends exit to C, then B, and enter to D; A contains both and
// hears nothing. Exits run from the inside out, enters from the outside in. Both lists are built
// before the first call, because a handler may reparent or destroy elements on the way.
void PointerInput::UpdateHover(Pointer& p, Element* hit) {
  Element* old = p.data.pointerEnter.Get();
  if (old == hit) return;
  Element* common = CommonAncestor(old, hit);
  std::vector<WeakRef<Element>> exits;
  for (Element* e = old; e && e != common; e = e->parent()) exits.emplace_back(e);
  std::vector<WeakRef<Element>> enters;
  for (Element* e = hit; e && e != common; e = e->parent()) enters.emplace_back(e);
  p.data.pointerEnter = hit;
  for (const auto& e : exits) Send<IPointerExitHandler>(e.Get(), p.data, &IPointerExitHandler::OnPointerExit);
  for (auto it = enters.rbegin(); it != enters.rend(); ++it) {
    Send<IPointerEnterHandler>(it->Get(), p.data, &IPointerEnterHandler::OnPointerEnter);
  }
}

// Gives each pressed pointer a cancel at its last position. The null hit makes it leave all
// hovered elements, and OnSample is raised so that listeners see the touch end too. The records
// themselves stay in the map.
void PointerInput::ReleaseAll() {
  for (auto& [id, p] : pointers_) {
    if (!p.pressed) continue;
    PointerSample s;
    s.phase = PointerPhase::Cancel;
    s.pointerId = id;
    s.position = p.data.position;
    s.time = Time::realtimeSinceStartup();
    HandleUp(p, s, nullptr, true);
    OnSample.Raise(s, nullptr);
  }
}

// Null when no engine is current, so callers must check the result.
PointerInput* CreateEventSystem() {
  Engine* engine = Engine::Current();
  if (!engine) return nullptr;
  Element* root = engine->CreateElement("EventSystem");
  root->DontDestroyOnLoad();
  auto* input = root->AddComponent<PointerInput>();
  root->AddComponent<GestureLibrary>();
  return input;
}

}  // namespace kx::ui
