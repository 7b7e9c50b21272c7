/*
 * Measures interface elements and places the children of layout groups, one axis at a time (0 is
 * x, 1 is y). Sizes come from the ILayoutElement components of an element, found through a
 * per-element cache and merged by priority in Combined. A LayoutGroup adds up its children's sizes
 * in Total and hands out its own rectangle among them in SetLayout, while a ContentSizeFitter
 * resizes its own element to the merged size. Setters report a change through MarkLayoutChanged at
 * once; the plain fields of groups and fitters are compared in LateUpdate instead.
 */
#include "platform/ui/layout/layout.h"

#include <limits>
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/engine/element.h"
#include "platform/ui/layout/rect_transform.h"

namespace kx::ui {
namespace {

enum class Kind { Min, Preferred, Flexible };

float Value(const ILayoutElement& e, int axis, Kind kind) {
  if (axis == 0) {
    switch (kind) {
      case Kind::Min: return e.minWidth();
      case Kind::Preferred: return e.preferredWidth();
      case Kind::Flexible: return e.flexibleWidth();
    }
  }
  switch (kind) {
    case Kind::Min: return e.minHeight();
    case Kind::Preferred: return e.preferredHeight();
    case Kind::Flexible: return e.flexibleHeight();
  }
  return -1;
}

const LayoutSources& SourcesOf(const RectTransform& rect) { return LayoutSourcesOf(rect); }

// The winning value among the element's layout components: the highest
// priority that gives a value (>= 0), the largest value within it.
float Combined(const RectTransform* rect, int axis, Kind kind, float fallback) {
  if (!rect || !rect->element()) return fallback;
  int bestPriority = INT32_MIN;
  float best = fallback;
  for (const auto& [c, e] : SourcesOf(*rect).sizes) {
    if (!c->isActiveAndEnabled()) continue;
    const float v = Value(*e, axis, kind);
    // A negative value means the component gives none for this size; NaN is skipped the same way.
    if (!(v >= 0)) continue;
    const int priority = e->layoutPriority();
    // With 100 and 120 at priority 0 and 40 at priority 1, the result is 40; without the last one
    // it is 120.
    if (priority > bestPriority) {
      bestPriority = priority;
      best = v;
    } else if (priority == bestPriority) {
      best = std::max(best, v);
    }
  }
  return best;
}

// An inactive child takes no room, and a single enabled LayoutElement asking to be ignored is
// enough to leave the child out.
bool IgnoredByLayout(const RectTransform& rect) {
  if (!rect.element()->activeSelf()) return true;
  for (LayoutElement* le : SourcesOf(rect).layoutElements)
    if (le->enabled() && le->ignoreLayout()) return true;
  return false;
}

// Calls `visit` for each child the layout places, in order.
template <class Visit>
void ForEachLayoutChild(const Element* element, Visit&& visit) {
  for (size_t i = 0; i < element->childCount(); ++i) {
    Element* child = element->GetChild(i);
    if (child->IsDestroying()) continue;
    auto* rt = child->GetComponent<RectTransform>();
    if (rt && !IgnoredByLayout(*rt)) visit(rt);
  }
}

// Puts a child at `pos` from the group's left (axis 0) or top (axis 1)
// edge, with `size` along the axis when given.
void SetChildAlongAxis(RectTransform* child, int axis, float pos, float size, bool setSize) {
  // Only the anchors of this axis change. With both on the same edge, sizeDelta is the child's
  // size itself and the anchored position is counted from that edge.
  Vector2 anchorMin = child->anchorMin();
  Vector2 anchorMax = child->anchorMax();
  if (axis == 0) {
    anchorMin.x = 0;
    anchorMax.x = 0;
  } else {
    anchorMin.y = 1;
    anchorMax.y = 1;
  }
  child->SetAnchors(anchorMin, anchorMax);
  if (setSize) {
    Vector2 delta = child->sizeDelta();
    delta[axis] = size;
    child->SetSizeDelta(delta);
  } else {
    // The size argument is ignored here; the position needs the size the child really has.
    size = child->sizeDelta()[axis];
  }
  Vector2 position = child->anchoredPosition();
  if (axis == 0) {
    // The anchored position is that of the pivot: pos 10, size 100 and pivot 0.5 give x = 60.
    position.x = pos + size * child->pivot().x;
  } else {
    // pos grows downwards from the top while y grows up, hence the signs: pos 20, size 50 and
    // pivot 0.5 give y = -45.
    position.y = -pos - size * (1 - child->pivot().y);
  }
  child->SetAnchoredPosition(position);
}

}  // namespace

// Rebuilds the lists only when the element's componentsVersion has moved, which spares the dynamic
// casts on each measurement. Whether a component is enabled is not part of the cache, so users of
// the lists test that themselves.
const LayoutSources& LayoutSourcesOf(const RectTransform& rect) {
  LayoutSources& sources = rect.layoutSources();
  const Element* element = rect.element();
  if (sources.version == element->componentsVersion()) return sources;
  sources.version = element->componentsVersion();
  sources.sizes.clear();
  sources.layoutElements.clear();
  sources.group = nullptr;
  sources.fitter = nullptr;
  element->ForEachComponent<Component>([&sources](Component* c) {
    if (auto* e = dynamic_cast<ILayoutElement*>(c)) sources.sizes.emplace_back(c, e);
    if (auto* le = dynamic_cast<LayoutElement*>(c)) sources.layoutElements.push_back(le);
    // The first group found on the element is kept, and likewise the first fitter.
    if (auto* group = dynamic_cast<LayoutGroup*>(c); group && !sources.group) sources.group = group;
    if (auto* fitter = dynamic_cast<ContentSizeFitter*>(c); fitter && !sources.fitter) sources.fitter = fitter;
  });
  return sources;
}

// The anchors are numbered row by row from the top, three to a row. Value 5 is column 2 of row 1,
// so X is 1 and Y is 0.5; Y is 1 in the top row because y grows up.
float AnchorFractionX(TextAnchor anchor) { return static_cast<float>(static_cast<int>(anchor) % 3) * 0.5f; }
float AnchorFractionY(TextAnchor anchor) { return 1.0f - static_cast<float>(static_cast<int>(anchor) / 3) * 0.5f; }

float LayoutUtility::GetMinSize(const RectTransform* rect, int axis) { return Combined(rect, axis, Kind::Min, 0); }

float LayoutUtility::GetPreferredSize(const RectTransform* rect, int axis) {
  // Preferred is never below the minimum: minimum 80 with preferred 50 gives 80.
  return std::max(Combined(rect, axis, Kind::Min, 0), Combined(rect, axis, Kind::Preferred, 0));
}

float LayoutUtility::GetFlexibleSize(const RectTransform* rect, int axis) {
  return Combined(rect, axis, Kind::Flexible, 0);
}

// --- LayoutElement ---

namespace {
void SetValue(Element* element, float& field, float value) {
  // Setting the value it already has must not cause another layout pass.
  if (field == value) return;
  field = value;
  MarkLayoutChanged(element);
}
}  // namespace

void LayoutElement::SetIgnoreLayout(bool value) {
  if (ignoreLayout_ == value) return;
  ignoreLayout_ = value;
  MarkLayoutChanged(element());
}
void LayoutElement::SetMinWidth(float value) { SetValue(element(), minWidth_, value); }
void LayoutElement::SetMinHeight(float value) { SetValue(element(), minHeight_, value); }
void LayoutElement::SetPreferredWidth(float value) { SetValue(element(), preferredWidth_, value); }
void LayoutElement::SetPreferredHeight(float value) { SetValue(element(), preferredHeight_, value); }
void LayoutElement::SetFlexibleWidth(float value) { SetValue(element(), flexibleWidth_, value); }
void LayoutElement::SetFlexibleHeight(float value) { SetValue(element(), flexibleHeight_, value); }
void LayoutElement::OnEnable() { MarkLayoutChanged(element()); }
void LayoutElement::OnDisable() { MarkLayoutChanged(element()); }

// --- LayoutGroup ---

void LayoutGroup::OnEnable() {
  // Taken here so that the next LateUpdate does not report the same settings as a change again.
  settingsHash_ = SettingsHash();
  MarkLayoutChanged(element());
}
void LayoutGroup::OnDisable() { MarkLayoutChanged(element()); }
void LayoutGroup::SetDirty() { MarkLayoutChanged(element()); }

double LayoutGroup::IdleSeconds() const {
  // Compares the same hash as LateUpdate, so a changed field asks for a frame in which LateUpdate
  // can notice it.
  return keepsBaseUpdate() && SettingsHash() == settingsHash_ ? std::numeric_limits<double>::infinity() : 0.0;
}

void LayoutGroup::LateUpdate() {
  const uint64_t hash = SettingsHash();
  if (hash != settingsHash_) {
    settingsHash_ = hash;
    MarkLayoutChanged(element());
  }
}

// A setting that is not mixed in here can change without a new layout pass, so a new field that
// affects placement belongs in this list.
uint64_t LayoutGroup::SettingsHash() const {
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](const void* data, size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) h = (h ^ bytes[i]) * 1099511628211ull;
  };
  mix(&padding, sizeof padding);
  mix(&spacing, sizeof spacing);
  mix(&childAlignment, sizeof childAlignment);
  // The flags are copied into one array so that they are hashed as contiguous bytes.
  const bool flags[] = {reverseArrangement, childControlWidth, childControlHeight, childForceExpandWidth,
                        childForceExpandHeight};
  mix(flags, sizeof flags);
  return h;
}

LayoutGroup::Sizes LayoutGroup::ChildSizes(RectTransform* child, int axis) const {
  const bool controlSize = axis == 0 ? childControlWidth : childControlHeight;
  const bool forceExpand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
  Sizes sizes;
  if (controlSize) {
    sizes.min = LayoutUtility::GetMinSize(child, axis);
    sizes.preferred = LayoutUtility::GetPreferredSize(child, axis);
    sizes.flexible = LayoutUtility::GetFlexibleSize(child, axis);
  } else {
    // The group does not size this child, so its own sizeDelta serves as both minimum and
    // preferred size.
    sizes.min = child->sizeDelta()[axis];
    sizes.preferred = sizes.min;
  }
  // A weight of at least 1 gives each child a share of the free space, even one that asks for
  // none.
  if (forceExpand) sizes.flexible = std::max(sizes.flexible, 1.0f);
  return sizes;
}

float LayoutGroup::Total(int axis, Kind kind) const {
  if (!element()) return 0;
  const bool vertical = isVertical();
  // True when the axis crosses the stacking direction, such as the widths in a vertical group.
  // Across, the largest child decides; along it, sizes and spacing add up.
  const bool alongOtherAxis = vertical ^ (axis == 1);
  const float pad = axis == 0 ? padding.horizontal() : padding.vertical();
  float totalMin = pad;
  float totalPreferred = pad;
  float totalFlexible = 0;
  bool any = false;
  ForEachLayoutChild(element(), [&](RectTransform* child) {
    any = true;
    const auto [min, preferred, flexible] = ChildSizes(child, axis);
    if (alongOtherAxis) {
      totalMin = std::max(min + pad, totalMin);
      totalPreferred = std::max(preferred + pad, totalPreferred);
      totalFlexible = std::max(flexible, totalFlexible);
    } else {
      totalMin += min + spacing;
      totalPreferred += preferred + spacing;
      totalFlexible += flexible;
    }
  });
  // Spacing was added after each child, so the last one is taken off. Three children of 100 with
  // spacing 10 and padding 10 in all come to 330. An empty group has only its padding.
  if (!alongOtherAxis && any) {
    totalMin -= spacing;
    totalPreferred -= spacing;
  }
  totalPreferred = std::max(totalMin, totalPreferred);
  switch (kind) {
    case Kind::Min: return totalMin;
    case Kind::Preferred: return totalPreferred;
    case Kind::Flexible: return totalFlexible;
  }
  return 0;
}

// Across the stacking direction each child is placed on its own; along it, the children share the
// group's size in order.
void LayoutGroup::SetLayout(int axis) {
  auto* rect = GetComponent<RectTransform>();
  if (!rect) return;
  const float size = rect->rect().size()[axis];
  const bool vertical = isVertical();
  const bool alongOtherAxis = vertical ^ (axis == 1);
  const float pad = axis == 0 ? padding.horizontal() : padding.vertical();
  const float leading = axis == 0 ? padding.left : padding.top;
  const bool controlSize = axis == 0 ? childControlWidth : childControlHeight;
  // Fraction of free space before the children: 0 at the left / top.
  const float alignment =
      axis == 0 ? AnchorFractionX(childAlignment) : static_cast<float>(static_cast<int>(childAlignment) / 3) * 0.5f;

  // Kept from pass to pass, so a steady layout allocates nothing.
  std::vector<RectTransform*>& children = childScratch_;
  children.clear();
  ForEachLayoutChild(element(), [&children](RectTransform* child) { children.push_back(child); });
  // Order matters only along the stacking direction.
  if (reverseArrangement && !alongOtherAxis) std::reverse(children.begin(), children.end());

  auto startOffset = [&](float requiredWithoutPadding) {
    // With size 300, padding 10 on each side, 200 required and alignment 0.5, the surplus is 80
    // and the start is 50. A negative surplus lets a centred child stick out equally on both sides
    // of the padded area.
    const float surplus = size - (requiredWithoutPadding + pad);
    return leading + surplus * alignment;
  };

  if (alongOtherAxis) {
    const float inner = size - pad;
    for (RectTransform* child : children) {
      const auto [min, preferred, flexible] = ChildSizes(child, axis);
      // The child fills the inner size, but not below its minimum nor above its preferred size
      // unless it is flexible. With inner 280, minimum 50 and preferred 120 it gets 120, or 280
      // when flexible. The inner max keeps the upper bound from falling below the lower one, which
      // std::clamp requires.
      const float required = std::clamp(inner, min, std::max(min, flexible > 0 ? size : preferred));
      const float start = startOffset(required);
      if (controlSize) {
        SetChildAlongAxis(child, axis, start, required, true);
      } else {
        // The child keeps its size and is aligned within the room it was given.
        const float inCell = (required - child->sizeDelta()[axis]) * alignment;
        SetChildAlongAxis(child, axis, start + inCell, 0, false);
      }
    }
    return;
  }

  const float totalMin = Total(axis, Kind::Min);
  const float totalPreferred = Total(axis, Kind::Preferred);
  const float totalFlexible = Total(axis, Kind::Flexible);
  float pos = leading;
  float flexMultiplier = 0;
  const float surplus = size - totalPreferred;
  if (surplus > 0) {
    // With no flexible child, the whole row or column is shifted by the alignment. Otherwise the
    // surplus is divided by weight: 90 over weights 1 and 2 makes the multiplier 30, so they gain
    // 30 and 60.
    if (totalFlexible == 0) {
      pos = startOffset(totalPreferred - pad);
    } else {
      flexMultiplier = surplus / totalFlexible;
    }
  }
  float minMaxLerp = 0;
  // Between the two totals, children grow evenly from minimum to preferred. Totals 100 and 200
  // with size 150 give 0.5, so a child of 40 to 100 gets 70. Below the minimum total the clamp
  // keeps children at their minimum and they overflow. Equal totals are skipped to avoid dividing
  // by zero.
  if (totalMin != totalPreferred) minMaxLerp = std::clamp((size - totalMin) / (totalPreferred - totalMin), 0.0f, 1.0f);
  for (RectTransform* child : children) {
    const auto [min, preferred, flexible] = ChildSizes(child, axis);
    const float childSize = min + (preferred - min) * minMaxLerp + flexible * flexMultiplier;
    if (controlSize) {
      SetChildAlongAxis(child, axis, pos, childSize, true);
    } else {
      const float inCell = (childSize - child->sizeDelta()[axis]) * alignment;
      SetChildAlongAxis(child, axis, pos + inCell, 0, false);
    }
    // Advances by the child's share, not by its own size, so a child the group does not resize
    // still takes up its whole cell.
    pos += childSize + spacing;
  }
}

// --- ContentSizeFitter ---

void ContentSizeFitter::OnEnable() {
  // Remembered so that LateUpdate reports only later changes of the fit modes.
  seenHorizontal_ = horizontalFit;
  seenVertical_ = verticalFit;
  MarkLayoutChanged(element());
}

double ContentSizeFitter::IdleSeconds() const {
  const bool seen = seenHorizontal_ == horizontalFit && seenVertical_ == verticalFit;
  // A fit mode not yet seen asks for a frame at once, so that LateUpdate can mark the layout.
  return keepsBaseUpdate() && seen ? std::numeric_limits<double>::infinity() : 0.0;
}

void ContentSizeFitter::LateUpdate() {
  if (seenHorizontal_ == horizontalFit && seenVertical_ == verticalFit) return;
  seenHorizontal_ = horizontalFit;
  seenVertical_ = verticalFit;
  MarkLayoutChanged(element());
}

void ContentSizeFitter::SetLayout(int axis) {
  const FitMode fit = axis == 0 ? horizontalFit : verticalFit;
  // An unconstrained axis keeps whatever size it has.
  if (fit == FitMode::Unconstrained) return;
  auto* rect = GetComponent<RectTransform>();
  if (!rect) return;
  // Measured from the components on this same element, by the same priority rules as a group's
  // children; with none giving a size, the result is 0.
  const float size =
      fit == FitMode::MinSize ? LayoutUtility::GetMinSize(rect, axis) : LayoutUtility::GetPreferredSize(rect, axis);
  rect->SetSizeWithCurrentAnchors(axis, size);
}

}  // namespace kx::ui
