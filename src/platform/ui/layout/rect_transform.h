// RectTransform: the rectangle of every interface element, placed relative to
// its parent's rectangle.
//
// The anchors (anchorMin, anchorMax) are fractions of the parent's
// rectangle; the element's corners sit at the anchors plus offsetMin and
// offsetMax. anchoredPosition is the pivot's position relative to the
// anchors' reference point (the anchors' corners blended by the pivot), and
// sizeDelta is the size beyond the distance between the anchors, so that
//   offsetMin = anchoredPosition - sizeDelta * pivot
//   offsetMax = anchoredPosition + sizeDelta * (1 - pivot).
// With both anchors at one point, sizeDelta is the size; with stretched
// anchors (0,0)-(1,1) and sizeDelta 0 the element fills its parent.
//
// Local space: layout units, y up, origin at the pivot; rect() is the
// rectangle in that space. localScale scales the element and its children
// around the pivot. World space: screen pixels, y up (geometry.h);
// worldRect() is what the renderer fills and hit tests check.
//
// The local rectangle and the world mapping are cached and recomputed only
// when this element, an ancestor, the parent link or the canvas changed.
//
// Threading: frame thread only.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/element.h"
#include "platform/ui/layout/geometry.h"
#include "platform/ui/layout/layout_rebuild.h"

namespace kx::ui {

class ContentSizeFitter;
class ILayoutElement;
class LayoutElement;
class LayoutGroup;

// The components of an element that take part in layout, found once per
// change of its components (Element::componentsVersion).
struct LayoutSources {
  uint64_t version = ~uint64_t{0};
  std::vector<std::pair<Component*, ILayoutElement*>> sizes;
  std::vector<LayoutElement*> layoutElements;
  LayoutGroup* group = nullptr;
  ContentSizeFitter* fitter = nullptr;
};

class Canvas;

class RectTransform : public Component {
 public:
  Vector2 anchorMin() const { return anchorMin_; }
  Vector2 anchorMax() const { return anchorMax_; }
  Vector2 pivot() const { return pivot_; }
  Vector2 anchoredPosition() const { return anchoredPosition_; }
  Vector2 sizeDelta() const { return sizeDelta_; }
  Vector2 offsetMin() const;
  Vector2 offsetMax() const;
  Vector2 localScale() const { return localScale_; }

  void SetAnchorMin(Vector2 value);
  void SetAnchorMax(Vector2 value);
  void SetAnchors(Vector2 min, Vector2 max);
  void SetPivot(Vector2 value);
  void SetAnchoredPosition(Vector2 value);
  void SetAnchoredPositionX(float x) { SetAnchoredPosition({x, anchoredPosition_.y}); }
  void SetAnchoredPositionY(float y) { SetAnchoredPosition({anchoredPosition_.x, y}); }
  void SetSizeDelta(Vector2 value);
  // Moves the lower-left (upper-right) corner, keeping the other one.
  void SetOffsetMin(Vector2 value);
  void SetOffsetMax(Vector2 value);
  void SetLocalScale(Vector2 value);

  // Fills the parent: anchors (0,0)-(1,1), offsets 0.
  void Stretch();
  // Size along one axis (0 = x, 1 = y) relative to the anchors: sets
  // sizeDelta so that the rectangle is `size` long whatever the anchors.
  void SetSizeWithCurrentAnchors(int axis, float size);
  void SetSize(Vector2 size);

  // --- computed ---
  // Local rectangle (origin at the pivot), in layout units.
  Rect rect() const;
  Vector2 size() const { return rect().size(); }
  // The rectangle in screen pixels.
  Rect worldRect() const;
  // Screen pixels per layout unit of this element's local space (canvas
  // scale times every localScale up to here).
  Vector2 worldScale() const;
  // Local point (origin at the pivot) to screen pixels and back.
  Vector2 LocalToScreen(Vector2 local) const;
  Vector2 ScreenToLocal(Vector2 screen) const;
  // Whether the screen point is inside the rectangle.
  bool ContainsScreenPoint(Vector2 screen) const;

  // The canvas above this element (its own when it is a canvas root).
  Canvas* canvas() const;
  RectTransform* parentRect() const;

  // Changes with every recomputation of this element's geometry; a holder of
  // derived data (a text layout, a mesh) compares it to know when to redo it.
  uint64_t geometryVersion() const;

  // Marks the cached geometry of this element (and so of its descendants)
  // stale. Setters call it; call it after changing something the layout
  // reads that is not a field here.
  void SetDirty();
  // Has the next layout pass lay this element out again, with the layout
  // groups above that read its sizes (layout_rebuild.h).
  void MarkLayoutChanged();

  // The layout pass's view of this element's components (layout.cpp).
  LayoutSources& layoutSources() const { return layoutSources_; }
  LayoutState& layoutState() const { return layoutState_; }

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  struct World {
    Rect local;
    Vector2 origin;  // screen position of the local origin (the pivot)
    Vector2 scale;   // pixels per local unit
  };
  const World& Validate() const;
  void Changed();

  Vector2 anchorMin_{0.5f, 0.5f};
  Vector2 anchorMax_{0.5f, 0.5f};
  Vector2 pivot_{0.5f, 0.5f};
  Vector2 anchoredPosition_{0, 0};
  Vector2 sizeDelta_{100, 100};
  Vector2 localScale_{1, 1};

  mutable World world_;
  mutable bool dirty_ = true;
  mutable LayoutSources layoutSources_;
  mutable LayoutState layoutState_;
  mutable const void* cachedParent_ = nullptr;
  mutable uint64_t cachedParentVersion_ = 0;
  mutable uint64_t cachedScreenVersion_ = 0;
  mutable uint64_t version_ = 0;
};

// Screen point to a point in `rect`'s local space (origin at its pivot).
// False (and `local` untouched) when `rect` is null.
bool ScreenPointToLocalPoint(const RectTransform* rect, Vector2 screenPoint, Vector2& local);

// The element's RectTransform, added when it has none.
RectTransform* RectOf(Element* element);
// A new element with a RectTransform, last child of `parent`.
Element* CreateUiElement(Element* parent, std::string name);

// Marks the layout of `element` (its RectTransform, when it has one) for the
// next pass.
void MarkLayoutChanged(Element* element);

// Bumped to have every canvas lay out its whole tree in its next pass (what
// an element cannot say by itself, e.g. a setting every screen reads).
uint64_t LayoutEpoch();
void MarkLayoutChanged();

}  // namespace kx::ui
