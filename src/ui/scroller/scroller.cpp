/*
 * Shows a list through a limited set of reused item views along one axis, with optional looping
 * and snapping. List changes and viewport resizes mark the viewport dirty; Update then rebuilds
 * the views, restores the focus and snaps into place. As the content moves, views are taken from
 * one end to the other, and contentFirstIndex_ and the content position change together so that
 * nothing jumps. userInteraction_ tells what moves the content: drag handlers, free wheel or, when
 * it is None, a running snap animation.
 */
#include "ui/scroller/scroller.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/pool/object_pooler.h"
#include "platform/engine/element.h"
#include "platform/engine/time.h"
#include "platform/log/log.h"
#include "platform/ui/layout/layout.h"
#include "platform/ui/layout/rect_transform.h"
#include "platform/ui/templates/template_library.h"

namespace kx::ui {
namespace {

// Calls fn for each component on the element that also implements I. The dynamic_cast crosses from
// Component to an unrelated interface, so both must be polymorphic.
template <class I, class Fn>
void ForEachOn(Element* element, Fn&& fn) {
  if (!element) return;
  // Without building a list: the scroller calls it for each view it moves.
  element->ForEachComponent<Component>([&fn](Component* c) {
    if (auto* i = dynamic_cast<I*>(c)) fn(*i);
  });
}

// Motion under this (units and units per second) counts as settled.
constexpr float kSettleThreshold = 5;

}  // namespace

// --- geometry ---

RectTransform* Scroller::rect() const { return GetComponent<RectTransform>(); }

LayoutGroup* Scroller::contentGroup() const { return Content ? Content->GetComponent<LayoutGroup>() : nullptr; }

TemplateLibrary& Scroller::Library() const { return library ? *library : TemplateLibrary::Default(); }

// The search starts at the parent element, so a scroller never finds itself.
Scroller* Scroller::parentScroller() const {
  Element* parent = element() ? element()->parent() : nullptr;
  return parent ? parent->GetComponentInParent<Scroller>() : nullptr;
}

std::vector<Element*> Scroller::itemViews() const {
  std::vector<Element*> out;
  out.reserve(views_.size());
  for (const WeakRef<Element>& v : views_) {
    if (v) out.push_back(v.Get());
  }
  return out;
}

float Scroller::ViewportSize() const {
  RectTransform* r = rect();
  if (!r) return 0;
  const Rect local = r->rect();
  return Direction == ScrollDirection::Vertical ? local.height : local.width;
}

// The layout group's padding wins when there is one; the stored values serve a content element
// without a group.
std::pair<float, float> Scroller::ContentPadding() const {
  if (LayoutGroup* group = contentGroup()) {
    if (Direction == ScrollDirection::Vertical) return {group->padding.top, group->padding.bottom};
    return {group->padding.left, group->padding.right};
  }
  return {padding_.leading, padding_.trailing};
}

// Padding is cut to whole units, 12.7 becoming 12. With a layout group, the edges across the
// scroll axis are reset as well, and the layout is marked dirty only when something changed.
void Scroller::SetContentPadding(float leading, float trailing) {
  padding_.leading = std::trunc(leading);
  padding_.trailing = std::trunc(trailing);
  if (LayoutGroup* group = contentGroup()) {
    Edges edges;
    if (Direction == ScrollDirection::Vertical) {
      edges.top = padding_.leading;
      edges.bottom = padding_.trailing;
    } else {
      edges.left = padding_.leading;
      edges.right = padding_.trailing;
    }
    if (!(group->padding == edges)) {
      group->padding = edges;
      group->SetDirty();
    }
  }
}

// Counts the existing views, not the list: 6 views of 100 with paddings of 10 give 620, even for
// 1000 items.
float Scroller::ContentSize() const {
  const auto [leading, trailing] = ContentPadding();
  return leading + itemSize_ * static_cast<float>(views_.size()) + trailing;
}

// Position along the list's axis: 0 at the start, negative once scrolled forward. Vertical content
// moved up by 150 has y 150 and gives -150.
float Scroller::ContentPosition() const {
  if (!Content) return 0;
  const Vector2 p = Content->anchoredPosition();
  return Direction == ScrollDirection::Vertical ? -p.y : p.x;
}

void Scroller::SetContentPosition(float value) {
  if (!Content) return;
  Content->SetAnchoredPosition(Direction == ScrollDirection::Vertical ? Vector2{0, -value} : Vector2{value, 0});
}

// Gaps between content and viewport edges: first is positive when there is empty space before the
// content, second is negative when there is space after it.
std::pair<float, float> Scroller::ContentOffsets() const {
  const float position = ContentPosition();
  return {position, position + ContentSize() - ViewportSize()};
}

// How far the content is over-scrolled, 0 while it covers the viewport. Pulled 30 past the start
// gives 30; ending 20 short of the far edge gives -20.
float Scroller::ContentSpringOffset() const {
  const auto [first, second] = ContentOffsets();
  return std::max(first, 0.0f) + std::min(second, 0.0f);
}

// The scroll position in items. With first index 3, item size 100 and content at -150, it is 3 +
// 1.5 = 4.5. Rotation changes the index and the content position together, so this value stays the
// same up to wrapping.
float Scroller::ModelPosition() const {
  const float first = static_cast<float>(contentFirstIndex_);
  if (!(itemSize_ > 0)) return first;
  return first - ContentPosition() / itemSize_;
}

// The reverse of ModelPosition. In a loop the content moves by LoopDelta from where it is, since
// the same model can be reached from more than one position.
void Scroller::SetModelPosition(float value) {
  if (!(itemSize_ > 0)) return;
  if (!Loop) {
    SetContentPosition(itemSize_ * (static_cast<float>(contentFirstIndex_) - value));
    return;
  }
  const float d = LoopDelta(value - ModelPosition(), itemCount());
  SetContentPosition(ContentPosition() - itemSize_ * d);
}

// With no items there is no range to wrap into, so the plain sum is returned. Otherwise, with 3
// items and first index 2, child 1 gives 3, which wraps to model 0.
int Scroller::ComputeItemModelIndex(int childIndex) const {
  const int n = itemCount();
  if (n == 0) return childIndex + contentFirstIndex_;
  return WrapIndex(childIndex + contentFirstIndex_, n);
}

// --- list and focus ---

void Scroller::NotifyView(Element* view, bool focus) {
  ForEachOn<IScrollItemViewFocusListener>(view, [focus](IScrollItemViewFocusListener& l) {
    if (focus) {
      l.OnScrollFocus();
    } else {
      l.OnScrollBlur();
    }
  });
}

// Silent while the viewport is dirty, because the views may no longer match the list. A loop can
// show the focused model in several views, so the search does not stop at the first.
void Scroller::NotifyFocus(bool focus) {
  if (isViewportDirty_ || focusedItem_ < 0) return;
  for (size_t i = 0; i < views_.size(); ++i) {
    if (ComputeItemModelIndex(static_cast<int>(i)) == focusedItem_) NotifyView(views_[i].Get(), focus);
  }
}

void Scroller::AddItem(ScrollModel model) {
  // The blur must go out before MarkDirty, after which NotifyFocus does nothing; the rebuild sends
  // the focus again.
  NotifyFocus(false);
  itemModels_.push_back(std::move(model));
  MarkDirty();
}

void Scroller::ClearItems() {
  NotifyFocus(false);
  itemModels_.clear();
  contentFirstIndex_ = 0;
  MarkDirty();
  // Reset after the blur, which needs the old index to find the views.
  focusedItem_ = -1;
}

// Moves the focus and snaps to it. An index out of range or already focused is ignored, without an
// event or a snap. Listeners on the views hear the blur before the focus, and OnItemFocused comes
// last.
void Scroller::FocusItem(int index, float animationDuration) {
  if (index < 0 || index >= itemCount() || index == focusedItem_) return;
  NotifyFocus(false);
  focusedItem_ = index;
  NotifyFocus(true);
  CancelSnapAnimation();
  StartSnapAnimation(animationDuration);
  // A copy: a handler may clear the list.
  const ScrollModel model = itemModels_[static_cast<size_t>(index)];
  OnItemFocused.Raise(model, index);
}

// --- lifecycle ---

void Scroller::Awake() {
  if (!Content && element()) {
    if (Element* content = element()->Find("Content")) Content = RectOf(content);
  }
}

void Scroller::OnEnable() { MarkDirty(); }

void Scroller::OnDisable() {
  // Views lose their focus before the dirty mark silences NotifyFocus and before they go back to
  // the pool.
  NotifyFocus(false);
  MarkDirty();
  CancelSnapAnimation();
  isScrolling_ = false;
  userInteraction_ = UserInteractionType::None;
  parentScrolling_ = false;
  // Without a pool the views stay under the content, and the next rebuild picks them up again.
  if (ObjectPooler::Instance()) {
    for (auto it = views_.rbegin(); it != views_.rend(); ++it) ReleaseView(it->Get());
    views_.clear();
  }
}

void Scroller::Update() {
  if (!Content) {
    if (!warnedNoContent_) {
      warnedNoContent_ = true;
      log::Error("[Scroller] Update - '" + element()->Path() + "' has no Content");
    }
    return;
  }
  const float viewport = ViewportSize();
  if (viewport != lastViewportSize_) {
    // A negative last size means no viewport has been measured yet, so there is nothing to blur.
    if (lastViewportSize_ >= 0) NotifyFocus(false);
    lastViewportSize_ = viewport;
    MarkDirty();
  }
  if (isViewportDirty_) {
    RebuildViewport();
    // Cleared before the calls below, as NotifyFocus and StartSnapAnimation both return early
    // while it is set.
    isViewportDirty_ = false;
    NotifyFocus(true);
    CancelSnapAnimation();
    // A duration of 0 finishes inside the call, so the content jumps to the focused item.
    StartSnapAnimation(0);
  }
  // Comes after the rebuild, so a jump to a distant item gets its views in the same frame.
  RotateViews();
  if (userInteraction_ == UserInteractionType::FreeWheel) UpdateFreeWheel();
  if (snap_.running) StepSnapAnimation();
}

// --- views ---

Element* Scroller::AcquireView() {
  if (ItemTemplate.empty() || !Content) return nullptr;
  // Views come from the pool when one exists and from the template library otherwise; ReleaseView
  // makes the same choice.
  if (ObjectPooler* pool = ObjectPooler::Instance()) return pool->Request(ItemTemplate.name, Content->element());
  return Library().Instantiate(ItemTemplate.name, Content->element());
}

void Scroller::ReleaseView(Element* view) {
  if (!view || view->IsDestroying()) return;
  if (ObjectPooler* pool = ObjectPooler::Instance()) {
    pool->Release(ItemTemplate.name, view);
    return;
  }
  // The element can still be around after Destroy, so it is switched off to disappear now.
  view->SetActive(false);
  Element::Destroy(view);
}

// An index outside the list leaves the view as it was. The model is passed by reference into the
// list, so SetModel must not change the list while it uses it.
void Scroller::ShowModel(Element* view, int modelIndex) {
  if (modelIndex < 0 || modelIndex >= itemCount()) return;
  const ScrollModel& model = itemModels_[static_cast<size_t>(modelIndex)];
  ForEachOn<IScrollItemView>(view, [&](IScrollItemView& v) { v.SetModel(model, modelIndex); });
}

// Finds the item size along the scroll axis and keeps it until the template name changes. The
// probe is the first live child or, failing that, a new view. On failure itemSize_ is 0, which
// stops rotation and leads to a rebuild with no views.
bool Scroller::MeasureItemSize() {
  if (itemSize_ > 0 && measuredTemplate_ == ItemTemplate.name) return true;
  Element* probe = nullptr;
  for (Element* child : Content->element()->children()) {
    if (!child->IsDestroying()) {
      probe = child;
      break;
    }
  }
  // The probe stays under the content: the rebuild reuses it or returns it.
  if (!probe) probe = AcquireView();
  float size = -1;
  if (probe) {
    const int axis = Direction == ScrollDirection::Vertical ? 1 : 0;
    if (auto* le = probe->GetComponent<LayoutElement>()) size = axis == 0 ? le->minWidth() : le->minHeight();
    // A negative minimum, or one that is not a number, counts as unset; the layout's own minimum
    // is used instead.
    if (!(size >= 0)) size = LayoutUtility::GetMinSize(RectOf(probe), axis);
  }
  if (!(size > 0)) {
    itemSize_ = 0;
    if (!warnedNoItemSize_) {
      warnedNoItemSize_ = true;
      log::Error("[Scroller] RebuildViewport - '" + element()->Path() + "': item template '" + ItemTemplate.name +
                 "' gives no minimum size; no views shown");
    }
    return false;
  }
  itemSize_ = size;
  measuredTemplate_ = ItemTemplate.name;
  return true;
}

void Scroller::PlaceContent() {
  RectTransform* content = Content.Get();
  Vector2 anchorMin = content->anchorMin();
  Vector2 anchorMax = content->anchorMax();
  Vector2 pivot = content->pivot();
  const int axis = Direction == ScrollDirection::Vertical ? 1 : 0;
  // The content's start edge sits on the viewport's start edge at position 0.
  const float edge = axis == 0 ? 0.0f : 1.0f;
  anchorMin[axis] = edge;
  anchorMax[axis] = edge;
  pivot[axis] = edge;
  if (!(anchorMin == content->anchorMin()) || !(anchorMax == content->anchorMax())) {
    content->SetAnchors(anchorMin, anchorMax);
  }
  if (!(pivot == content->pivot())) content->SetPivot(pivot);
  // Sizing depends on the anchors, so it follows their change.
  content->SetSizeWithCurrentAnchors(axis, ContentSize());
}

void Scroller::RebuildViewport() {
  // A measurement may need a first view, so it comes before the count.
  const bool measured = MeasureItemSize();
  const int n = itemCount();
  const float viewport = ViewportSize();
  const ScrollerPaddings paddings = ComputeScrollerPaddings(viewport, itemSize_, n, Alignment, Snap);
  SetContentPadding(paddings.leading, paddings.trailing);
  // Without an item size the count is 0, and the trimming below releases the probe too.
  const int viewCount = measured ? ComputeScrollerViewCount(viewport, itemSize_, n, Loop) : 0;

  // The set is read back from the hierarchy, which also picks up a probe made by the measurement.
  // Children being destroyed are left out.
  views_.clear();
  for (Element* child : Content->element()->children()) {
    if (!child->IsDestroying()) views_.emplace_back(child);
  }
  // Surplus views leave from the end, so those kept retain their sibling order.
  while (static_cast<int>(views_.size()) > viewCount) {
    ReleaseView(views_.back().Get());
    views_.pop_back();
  }
  // The views start from model 0 again; the snap after the rebuild and RotateViews then bring the
  // focused item back.
  contentFirstIndex_ = 0;
  for (int i = 0; i < viewCount; ++i) {
    Element* view = nullptr;
    if (i < static_cast<int>(views_.size())) {
      view = views_[static_cast<size_t>(i)].Get();
      if (!view->activeSelf()) view->SetActive(true);
    } else {
      view = AcquireView();
      if (!view) break;  // the pool or library said why
      views_.emplace_back(view);
    }
    ShowModel(view, ComputeItemModelIndex(i));
  }
  PlaceContent();
  MarkLayoutChanged(Content ? Content->element() : nullptr);
}

// Zero asks for the next frame and infinity allows sleep. RotationDue uses the same tests as
// RotateViews, so sleep does not begin while a view still has to move.
double Scroller::IdleSeconds() const {
  if (!keepsBaseLateUpdate()) return 0;
  // The missing content must be reported by one Update before the scroller may rest.
  if (!Content) return warnedNoContent_ ? std::numeric_limits<double>::infinity() : 0.0;
  if (userInteraction_ != UserInteractionType::None || snap_.running || isViewportDirty_) return 0;
  if (ViewportSize() != lastViewportSize_ || RotationDue()) return 0;
  return std::numeric_limits<double>::infinity();
}

bool Scroller::RotationDue() const {
  if (!CanRotate()) return false;
  return HasLostView() || ShiftTowardsStartDue() || ShiftTowardsEndDue();
}

bool Scroller::CanRotate() const { return itemCount() > 0 && !views_.empty() && itemSize_ > 0; }

bool Scroller::HasLostView() const {
  return std::any_of(views_.begin(), views_.end(), [](const WeakRef<Element>& v) { return !v || v->IsDestroying(); });
}

// The content's start edge is close enough to show: a view moves from the
// end to the front.
bool Scroller::ShiftTowardsStartDue() const {
  const float leading = ContentPadding().first;
  return ContentOffsets().first > -(itemSize_ / 3 + leading) && (Loop || contentFirstIndex_ > 0);
}

// The mirror case: with size 90 and no padding, a view moves once less than 30 of content remains
// beyond the far edge. Outside a loop, this ends when the last view shows the last model.
bool Scroller::ShiftTowardsEndDue() const {
  const float trailing = ContentPadding().second;
  const int count = static_cast<int>(views_.size());
  return ContentOffsets().second < itemSize_ / 3 + trailing && (Loop || contentFirstIndex_ + count < itemCount());
}

// Recycles views at both ends until neither edge is near. Each move swaps the model, sibling order
// and views_ order, and shifts the content by one item the other way, so the picture stays still.
void Scroller::RotateViews() {
  if (!CanRotate()) return;
  if (HasLostView()) {
    // Someone destroyed a view: build the set again next frame.
    MarkDirty();
    return;
  }
  const int n = itemCount();
  const int count = static_cast<int>(views_.size());
  bool moved = false;
  // Each pass moves the content by one item; a jump of the whole list is the
  // most a frame can need.
  int budget = 2 * (n + count) + 4;

  while (budget-- > 0 && ShiftTowardsStartDue()) {
    Element* view = views_.back().Get();
    // The view is blurred while it still shows the focused model; after ShowModel it would belong
    // to another one.
    if (ComputeItemModelIndex(count - 1) == focusedItem_) NotifyView(view, false);
    contentFirstIndex_ = WrapIndex(contentFirstIndex_ - 1, n);
    ShowModel(view, contentFirstIndex_);
    view->SetAsFirstSibling();
    std::rotate(views_.rbegin(), views_.rbegin() + 1, views_.rend());
    SetContentPosition(ContentPosition() - itemSize_);
    // OnDrag works from the drag's starting position, so that must shift too, or the content would
    // jump by one item under the finger.
    startDragContentPosition_ -= itemSize_;
    if (contentFirstIndex_ == focusedItem_) NotifyView(view, true);
    moved = true;
  }
  while (budget-- > 0 && ShiftTowardsEndDue()) {
    Element* view = views_.front().Get();
    if (ComputeItemModelIndex(0) == focusedItem_) NotifyView(view, false);
    contentFirstIndex_ = WrapIndex(contentFirstIndex_ + 1, n);
    // With 10 items, 4 views and the first index moving from 2 to 3, the view from the front now
    // shows model 6 at the end.
    const int shown = WrapIndex(contentFirstIndex_ + count - 1, n);
    ShowModel(view, shown);
    view->SetAsLastSibling();
    std::rotate(views_.begin(), views_.begin() + 1, views_.end());
    SetContentPosition(ContentPosition() + itemSize_);
    startDragContentPosition_ += itemSize_;
    if (shown == focusedItem_) NotifyView(view, true);
    moved = true;
  }
  if (moved) MarkLayoutChanged(Content ? Content->element() : nullptr);
}

// --- motion ---

void Scroller::StartSnapAnimation(float duration) {
  // A dirty viewport has no valid positions yet; Update starts the snap after its rebuild.
  if (Snap == SnapType::None || isViewportDirty_ || itemModels_.empty()) return;
  snap_.start = ModelPosition();
  snap_.target = snap_.start;
  if (Snap == SnapType::Aligned && focusedItem_ >= 0) {
    const float focused = static_cast<float>(focusedItem_);
    // In a loop the target is the start plus LoopDelta, so the step covers that distance and not
    // the raw index difference.
    snap_.target = Loop ? snap_.start + LoopDelta(focused - snap_.start, itemCount()) : focused;
  }
  snap_.duration = duration;
  snap_.startTime = Time::time();
  snap_.running = true;
  isScrolling_ = true;
  // The first step runs now, so a zero duration lands in this call.
  StepSnapAnimation();
}

void Scroller::StepSnapAnimation() {
  const float elapsed = static_cast<float>(Time::time() - snap_.startTime);
  // Tested first, so a duration of 0 returns before the division below.
  if (elapsed >= snap_.duration) {
    SetModelPosition(snap_.target);
    isScrolling_ = false;
    snap_.running = false;
    return;
  }
  if (isViewportDirty_ || userInteraction_ != UserInteractionType::None) {
    // The player took over (or the list changed): stop where it is.
    isScrolling_ = false;
    snap_.running = false;
    return;
  }
  const float t = std::min(elapsed / snap_.duration, 1.0f);
  const float eased = std::clamp(SnapEase(t, SnapStrength), 0.0f, 1.0f);
  // From 2 to 5 with an eased value of 0.5, the position is 3.5.
  SetModelPosition(snap_.start + (snap_.target - snap_.start) * eased);
}

// Moves the content after release. Inside the list, or in a loop, it coasts and slows; past an
// edge, SmoothDamp pulls it back, starting from the speed it had.
void Scroller::UpdateFreeWheel() {
  const float dt = static_cast<float>(Time::deltaTime());
  const float spring = ContentSpringOffset();
  if (spring == 0 || Loop) {
    SetContentPosition(ContentPosition() + dragVelocity_ * dt);
    // Raising Friction to dt makes the slowdown independent of the frame rate: at 0.1, a speed of
    // 500 drops to 50 after a second, in one step or many.
    dragVelocity_ *= std::pow(Friction, dt);
  } else {
    const float position = ContentPosition();
    // The target is the edge itself: at position 40 with a spring offset of 40, it is 0.
    SetContentPosition(SmoothDamp(position, position - spring, dragVelocity_, DampingDuration, dt));
  }
  // Both must be small: a slow content far past the edge still has to return.
  if (std::fabs(ContentSpringOffset()) < kSettleThreshold && std::fabs(dragVelocity_) < kSettleThreshold) {
    userInteraction_ = UserInteractionType::None;
    isScrolling_ = false;
  }
}

// --- pointer ---

Vector2 Scroller::ToViewport(const PointerEventData& eventData) const {
  Vector2 local;
  ScreenPointToLocalPoint(rect(), eventData.position, local);
  return local;
}

float Scroller::AlongAxis(Vector2 movement) const {
  // Content positions grow towards the end of the list: right, or down.
  return Direction == ScrollDirection::Vertical ? -movement.y : movement.x;
}

void Scroller::OnPointerDown(PointerEventData& eventData) {
  (void)eventData;
  // Outer scrollers are pressed as well, because it is not yet known which of them will take the
  // drag.
  for (Scroller* s = this; s; s = s->parentScroller()) {
    // A press stops a free wheel for good: nothing else would clear
    // IsScrolling when the list does not snap on release.
    if (s->userInteraction_ == UserInteractionType::FreeWheel) s->isScrolling_ = false;
    s->dragVelocity_ = 0;
    s->userInteraction_ = UserInteractionType::PointerDown;
  }
}

void Scroller::OnPointerUp(PointerEventData& eventData) {
  (void)eventData;
  for (Scroller* s = this; s; s = s->parentScroller()) {
    // A scroller that went on to Dragging is left to OnEndDrag.
    if (s->userInteraction_ != UserInteractionType::PointerDown) continue;
    s->userInteraction_ = UserInteractionType::None;
    // A tap without a drag re-centres the focus.
    if (s->Snap == SnapType::Aligned) s->StartSnapAnimation(s->SnapDuration);
  }
}

// A nested scroller keeps a drag along its own axis and hands the rest to its parent. Movement of
// (30, 10) on a vertical scroller goes to the parent; equal parts count as vertical. Without a
// parent it keeps any drag.
void Scroller::OnBeginDrag(PointerEventData& eventData) {
  if (Scroller* parent = parentScroller()) {
    const Vector2 total = eventData.totalDelta();
    const bool mostlyHorizontal = std::fabs(total.x) > std::fabs(total.y);
    const bool keep = Direction == ScrollDirection::Horizontal ? mostlyHorizontal : !mostlyHorizontal;
    if (!keep) {
      // Remembered for the whole gesture, so later drag events follow the same route until
      // OnEndDrag clears it.
      parentScrolling_ = true;
      parent->OnBeginDrag(eventData);
      return;
    }
  }
  userInteraction_ = UserInteractionType::Dragging;
  startDragPosition_ = lastDragPosition_ = ToViewport(eventData);
  startDragContentPosition_ = ContentPosition();
  dragVelocity_ = 0;
}

void Scroller::OnDrag(PointerEventData& eventData) {
  if (parentScrolling_) {
    if (Scroller* parent = parentScroller()) parent->OnDrag(eventData);
    return;
  }
  if (!AllowDrag || userInteraction_ != UserInteractionType::Dragging) return;
  const Vector2 pointer = ToViewport(eventData);
  // Computed from the start of the drag rather than the last event, so the rubber band's pull does
  // not add up over events.
  SetContentPosition(startDragContentPosition_ + AlongAxis(pointer - startDragPosition_));
  // Rubber band: over-scroll only follows the finger part of the way.
  SetContentPosition(ContentPosition() - ContentSpringOffset() * SpringStrength);
  const float dt = static_cast<float>(Time::deltaTime());
  // Only the latest movement counts, so the release speed is that of the last event. A zero dt
  // keeps the previous speed.
  if (dt > 0) dragVelocity_ = AlongAxis(pointer - lastDragPosition_) / dt;
  lastDragPosition_ = pointer;
  // Raised at most once per drag and for pulls past the start only, as offsets at the end are
  // negative.
  if (!dragEventSent_ && ContentSpringOffset() >= DragEventThreshold) {
    dragEventSent_ = true;
    OnDragOverThreshold.Raise();
  }
}

void Scroller::OnEndDrag(PointerEventData& eventData) {
  if (parentScrolling_) {
    parentScrolling_ = false;
    if (Scroller* parent = parentScroller()) parent->OnEndDrag(eventData);
    return;
  }
  dragEventSent_ = false;
  if (Focus != FocusType::Snap) {
    userInteraction_ = UserInteractionType::FreeWheel;
    isScrolling_ = true;
    return;
  }
  // Cleared before the snap starts, which would otherwise stop at its first step.
  userInteraction_ = UserInteractionType::None;
  const int n = itemCount();
  if (n == 0) return;
  // The release speed carries the target on: at position 4, speed -300, SnapRange 0.5 and size
  // 100, the projection is 4 + 1.5 = 5.5.
  const float projected =
      ModelPosition() - (itemSize_ > 0 ? dragVelocity_ * SnapRange / itemSize_ : 0.0f);
  // Halves go to the even neighbour, so 5.5 gives 6 and 4.5 gives 4.
  int index = RoundHalfToEven(projected);
  // In a list of 10 without looping, 11 becomes 9; a loop wraps instead.
  index = Loop ? WrapIndex(index, n) : std::clamp(index, 0, n - 1);
  if (index != focusedItem_) {
    FocusItem(index, SnapDuration);
  } else {
    // FocusItem ignores the item already focused, so the way back to it is started here.
    StartSnapAnimation(SnapDuration);
  }
}

}  // namespace kx::ui
