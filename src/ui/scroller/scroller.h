// Scroller: the recycling list control behind the carousels. It holds a list
// of models and shows them through a few item views (what fits in the
// viewport plus two), moving views from one end of the content to the other
// as it scrolls, so any list, looping or not, costs the same handful of
// views. The focused item rests at the alignment point; a drag release snaps
// to the nearest item (projected by the release speed) or free-wheels; a
// drag across a nested scroller's axis goes to the scroller around it.
//
//   // layout: a Scroller element (its own rectangle is the viewport, with a
//   // raycast target to catch touches) with a "Content" child holding a
//   // HorizontalLayoutGroup; item template "my_item" whose LayoutElement
//   // gives its minimum width.
//   auto* list = element->GetComponent<ui::Scroller>();
//   for (auto& m : models) list->AddItem(m);          // std::shared_ptr<M>
//   list->OnItemFocused.Subscribe(this, [](const ui::ScrollModel& m, int i) { ... });
//   list->FocusItem(3, 0);                            // at once
//   list->SetFocusedItem(4);                          // animated
//
// Item views implement IScrollItemView (and may implement
// IScrollItemViewFocusListener, e.g. ScrollFocusAnimator). Views come from
// ObjectPooler::Instance() and go back to it; without a pooler they are made
// from the template library and destroyed when not needed, and stay in
// place when the scroller is disabled.
//
// Content geometry (along the scroll axis, in layout units): the content is
// anchored and pivoted at the viewport's left edge (horizontal) or top edge
// (vertical); ContentPosition is how far its start lies past the viewport's
// start (positive: pulled past the start).
//
// Threading: frame thread only.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/event.h"
#include "platform/engine/weak_ref.h"
#include "platform/ui/templates/component_registry.h"
#include "platform/ui/layout/geometry.h"
#include "platform/ui/input/pointer_events.h"
#include "ui/scroller/scroll_item_view.h"
#include "ui/scroller/scroll_model.h"
#include "ui/scroller/scroller_math.h"

namespace kx::ui {

class LayoutGroup;
class RectTransform;
class TemplateLibrary;

class Scroller : public Component,
                 public IPointerDownHandler,
                 public IPointerUpHandler,
                 public IBeginDragHandler,
                 public IDragHandler,
                 public IEndDragHandler {
 public:
  // --- settings ---
  // Template of the item views; its LayoutElement's minimum width
  // (horizontal) or height (vertical) is the item size.
  TemplateName ItemTemplate;
  // Parent of the item views, with a horizontal or vertical layout group.
  WeakRef<RectTransform> Content;
  ScrollDirection Direction = ScrollDirection::Horizontal;
  AlignmentType Alignment = AlignmentType::Center;
  bool Loop = false;
  FocusType Focus = FocusType::Snap;
  SnapType Snap = SnapType::Aligned;
  float SnapDuration = 0.2f;        // seconds of a focus animation
  float SnapStrength = 3;           // of the exponential ease-out
  float SnapRange = 0.2f;           // seconds of release motion projected
  float SpringStrength = 0.5f;      // share of over-scroll removed while dragging
  float Friction = 0.1f;            // velocity factor per second of free wheel
  float DampingDuration = 0.2f;     // seconds of the spring back
  float DragEventThreshold = 200;   // over-scroll at the start for OnDragOverThreshold
  bool AllowDrag = true;
  // Where views come from without a pooler; null: TemplateLibrary::Default().
  TemplateLibrary* library = nullptr;

  // --- events ---
  Event<const ScrollModel&, int> OnItemFocused;
  Event<> OnDragOverThreshold;

  // --- list and focus ---
  void AddItem(ScrollModel model);
  void ClearItems();
  const std::vector<ScrollModel>& itemModels() const { return itemModels_; }
  int itemCount() const { return static_cast<int>(itemModels_.size()); }
  // Focuses `index` and moves it to the alignment point over `duration`
  // seconds (0: at once). Indices outside the list, or already focused, are
  // ignored.
  void FocusItem(int index, float animationDuration);
  int FocusedItem() const { return focusedItem_; }
  // FocusItem(value, SnapDuration).
  void SetFocusedItem(int value) { FocusItem(value, SnapDuration); }
  bool IsScrolling() const { return isScrolling_; }
  // The model index shown by the content's child at `childIndex`.
  int ComputeItemModelIndex(int childIndex) const;

  // --- pointer handlers (item views may forward theirs here) ---
  void OnPointerDown(PointerEventData& eventData) override;
  void OnPointerUp(PointerEventData& eventData) override;
  void OnBeginDrag(PointerEventData& eventData) override;
  void OnDrag(PointerEventData& eventData) override;
  void OnEndDrag(PointerEventData& eventData) override;

  // --- state and derived quantities ---
  bool isViewportDirty() const { return isViewportDirty_; }
  int contentFirstIndex() const { return contentFirstIndex_; }
  float itemSize() const { return itemSize_; }
  UserInteractionType userInteraction() const { return userInteraction_; }
  float dragVelocity() const { return dragVelocity_; }
  bool parentScrolling() const { return parentScrolling_; }
  // The nearest scroller enclosing this one, or null.
  Scroller* parentScroller() const;
  // Item views in content order.
  std::vector<Element*> itemViews() const;

  float ViewportSize() const;
  // (leading, trailing) padding of the content's layout group along the
  // axis. Writing truncates to integers and zeroes the other axis.
  std::pair<float, float> ContentPadding() const;
  void SetContentPadding(float leading, float trailing);
  float ContentSize() const;
  float ContentPosition() const;
  void SetContentPosition(float value);
  // (start edge, end edge) of the content relative to the viewport's.
  std::pair<float, float> ContentOffsets() const;
  // Positive past the start, negative past the end, 0 within bounds.
  float ContentSpringOffset() const;
  // The fractional model index at the alignment point.
  float ModelPosition() const;
  // Without loop an absolute move; with loop the shortest way round.
  void SetModelPosition(float value);

  // Idle when no finger holds it, no snap or free wheel runs, and the
  // viewport, the views and the content's place need no rebuild or rotation.
  double IdleSeconds() const override;

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  struct SnapAnimation {
    bool running = false;
    float start = 0;
    float target = 0;
    double startTime = 0;
    float duration = 0;
  };

  RectTransform* rect() const;
  LayoutGroup* contentGroup() const;
  TemplateLibrary& Library() const;
  // Sends blur (focus = false) or focus to the views showing the focused
  // model.
  void NotifyFocus(bool focus);
  void NotifyView(Element* view, bool focus);
  void MarkDirty() { isViewportDirty_ = true; }
  void RebuildViewport();
  bool MeasureItemSize();
  Element* AcquireView();
  void ReleaseView(Element* view);
  void ShowModel(Element* view, int modelIndex);
  void RotateViews();
  // RotateViews would move a view (or find one gone).
  bool RotationDue() const;
  bool CanRotate() const;
  bool HasLostView() const;
  bool ShiftTowardsStartDue() const;
  bool ShiftTowardsEndDue() const;
  void UpdateFreeWheel();
  void StartSnapAnimation(float duration);
  void StepSnapAnimation();
  void CancelSnapAnimation() { snap_.running = false; }
  Vector2 ToViewport(const PointerEventData& eventData) const;
  float AlongAxis(Vector2 movement) const;
  void PlaceContent();

  std::vector<ScrollModel> itemModels_;
  std::vector<WeakRef<Element>> views_;
  int focusedItem_ = -1;
  bool isScrolling_ = false;
  bool isViewportDirty_ = true;
  int contentFirstIndex_ = 0;
  float itemSize_ = 0;
  std::string measuredTemplate_;
  ScrollerPaddings padding_;  // used when the content has no layout group
  bool parentScrolling_ = false;
  UserInteractionType userInteraction_ = UserInteractionType::None;
  Vector2 startDragPosition_;
  Vector2 lastDragPosition_;
  float startDragContentPosition_ = 0;
  float dragVelocity_ = 0;
  bool dragEventSent_ = false;
  float lastViewportSize_ = -1;
  SnapAnimation snap_;
  bool warnedNoContent_ = false;
  bool warnedNoItemSize_ = false;
};

// Registers "Scroller" (every setting above by its name, "Content" and
// "ItemTemplate" as a reference and a template name, enums by name) and
// "ScrollFocusAnimator" ("NormalTrigger", "HighlightedTrigger").
void RegisterScrollerComponents(ComponentRegistry& registry);

}  // namespace kx::ui
