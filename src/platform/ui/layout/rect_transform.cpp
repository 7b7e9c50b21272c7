/*
 * Turns anchors, pivot, position, size and scale into a cached local rectangle and a mapping to
 * screen pixels. Setters store a field, set dirty_ and mark the layout; the geometry is worked out
 * when a reader such as rect() or worldRect() calls Validate, which validates the parent first and
 * recomputes if an input differs. Version numbers carry a change from an ancestor to its
 * descendants, so no setter has to walk the children. A structure listener turns the engine's tree
 * changes into the same layout marks.
 */
#include "platform/ui/layout/rect_transform.h"

#include "platform/engine/engine.h"
#include "platform/ui/layout/canvas.h"
#include "platform/ui/render/screen.h"

namespace kx::ui {
namespace {

// One counter serves all elements, so a version number is not shared by two of them. It is
// incremented before use, which leaves 0 to mean "not computed yet".
uint64_t g_geometryCounter = 0;
uint64_t g_layoutEpoch = 1;

bool SameWorld(const Rect& a, const Rect& b) { return a == b; }

}  // namespace

uint64_t LayoutEpoch() { return g_layoutEpoch; }
void MarkLayoutChanged() { ++g_layoutEpoch; }

Vector2 RectTransform::offsetMin() const { return anchoredPosition_ - Vector2::Scale(sizeDelta_, pivot_); }

Vector2 RectTransform::offsetMax() const {
  return anchoredPosition_ + Vector2::Scale(sizeDelta_, Vector2(1 - pivot_.x, 1 - pivot_.y));
}

// During a layout pass the mark is ignored but dirty_ is still set, so a size written by the pass
// shows in the next rect() call.
void RectTransform::Changed() {
  dirty_ = true;
  MarkLayoutChanged();
}

void RectTransform::MarkLayoutChanged() { MarkLayoutForRebuild(this); }

void MarkLayoutChanged(Element* element) {
  if (!element) return;
  if (auto* rect = element->GetComponent<RectTransform>()) rect->MarkLayoutChanged();
}

void RectTransform::SetDirty() { Changed(); }

void RectTransform::SetAnchorMin(Vector2 value) {
  if (value == anchorMin_) return;
  anchorMin_ = value;
  Changed();
}
void RectTransform::SetAnchorMax(Vector2 value) {
  if (value == anchorMax_) return;
  anchorMax_ = value;
  Changed();
}
void RectTransform::SetAnchors(Vector2 min, Vector2 max) {
  SetAnchorMin(min);
  SetAnchorMax(max);
}
void RectTransform::SetPivot(Vector2 value) {
  if (value == pivot_) return;
  pivot_ = value;
  Changed();
}
void RectTransform::SetAnchoredPosition(Vector2 value) {
  if (value == anchoredPosition_) return;
  anchoredPosition_ = value;
  Changed();
}
void RectTransform::SetSizeDelta(Vector2 value) {
  if (value == sizeDelta_) return;
  sizeDelta_ = value;
  Changed();
}
void RectTransform::SetLocalScale(Vector2 value) {
  if (value == localScale_) return;
  localScale_ = value;
  Changed();
}

// The position takes up the part of the move that the size change would otherwise pass to the
// other corner. With pivot 0.5, sizeDelta 100 and position 0 the offsets are -50 and 50; setting
// the minimum to -30 gives offset 20, sizeDelta 80 and position 10, so the offsets become -30 and
// 50.
void RectTransform::SetOffsetMin(Vector2 value) {
  const Vector2 offset = value - offsetMin();
  SetSizeDelta(sizeDelta_ - offset);
  SetAnchoredPosition(anchoredPosition_ + Vector2::Scale(offset, Vector2(1 - pivot_.x, 1 - pivot_.y)));
}

// Here the position moves by the pivot's share of the offset, which cancels the size change in
// offsetMin().
void RectTransform::SetOffsetMax(Vector2 value) {
  const Vector2 offset = value - offsetMax();
  SetSizeDelta(sizeDelta_ + offset);
  SetAnchoredPosition(anchoredPosition_ + Vector2::Scale(offset, pivot_));
}

void RectTransform::Stretch() {
  SetAnchors({0, 0}, {1, 1});
  SetSizeDelta({0, 0});
  SetAnchoredPosition({0, 0});
}

void RectTransform::SetSizeWithCurrentAnchors(int axis, float size) {
  float parentSize = 0;
  if (const RectTransform* parent = parentRect()) parentSize = parent->rect().size()[axis];
  Vector2 delta = sizeDelta_;
  // The anchors already span part of the parent, and sizeDelta holds the rest: size 250 in a
  // parent of 300 with anchors 0 and 1 gives -50, while anchors at one point give 250.
  delta[axis] = size - parentSize * (anchorMax_[axis] - anchorMin_[axis]);
  SetSizeDelta(delta);
}

void RectTransform::SetSize(Vector2 size) {
  SetSizeWithCurrentAnchors(0, size.x);
  SetSizeWithCurrentAnchors(1, size.y);
}

RectTransform* RectTransform::parentRect() const {
  Element* e = element();
  if (!e || !e->parent()) return nullptr;
  return e->parent()->GetComponent<RectTransform>();
}

// Only the topmost element is asked for a Canvas; one further down the tree is not returned.
Canvas* RectTransform::canvas() const {
  const Element* e = element();
  while (e && e->parent()) e = e->parent();
  return e ? e->GetComponent<Canvas>() : nullptr;
}

// Climbs to the root on every call, so even a cached answer costs one step per ancestor. The
// reference points at world_, which a later call may overwrite.
const RectTransform::World& RectTransform::Validate() const {
  const RectTransform* parent = parentRect();
  Rect parentRect;
  Vector2 parentOrigin;
  Vector2 parentScale;
  uint64_t parentVersion = 0;
  if (parent) {
    const World& p = parent->Validate();
    parentRect = p.local;
    parentOrigin = p.origin;
    parentScale = p.scale;
    parentVersion = parent->version_;
  } else if (const Canvas* c = element() ? element()->GetComponent<Canvas>() : nullptr) {
    // A canvas root takes its size from the canvas; its anchors and localScale_ play no part. Size
    // 800 x 600 with scale 2 and pivot 0.5 gives a local rectangle from (-400, -300) and an origin
    // at pixel (800, 600). This is worked out on each call, as no version of the canvas is kept.
    const Vector2 size = c->size();
    const float scale = c->scaleFactor();
    World w;
    w.local = Rect(-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y);
    w.origin = Vector2(pivot_.x * size.x * scale, pivot_.y * size.y * scale);
    w.scale = Vector2(scale, scale);
    if (version_ == 0 || !SameWorld(w.local, world_.local) || !(w.origin == world_.origin) ||
        !(w.scale == world_.scale)) {
      world_ = w;
      version_ = ++g_geometryCounter;
    }
    dirty_ = false;
    return world_;
  } else {
    // A tree without a canvas lays out against the screen, one unit per
    // pixel.
    parentRect = Rect(0, 0, static_cast<float>(Screen::width()), static_cast<float>(Screen::height()));
    parentOrigin = Vector2(0, 0);
    parentScale = Vector2(1, 1);
    parentVersion = Screen::version();
  }
  const void* parentKey = parent;
  // The pointer catches a move to another parent, the version a parent whose geometry changed.
  if (!dirty_ && version_ != 0 && parentKey == cachedParent_ && parentVersion == cachedParentVersion_) return world_;

  // Along one axis: a parent 200 long with its pivot in the middle starts at -100. Anchors 0 and
  // 1, sizeDelta -20, position 5 and pivot 0.5 give offsets 15 and -5, so corners -85 and 95, size
  // 180 and pivot at 5. The local rectangle then starts at -90.
  const Vector2 anchorMinPos = parentRect.min() + Vector2::Scale(parentRect.size(), anchorMin_);
  const Vector2 anchorMaxPos = parentRect.min() + Vector2::Scale(parentRect.size(), anchorMax_);
  const Vector2 cornerMin = anchorMinPos + offsetMin();
  const Vector2 cornerMax = anchorMaxPos + offsetMax();
  const Vector2 size = cornerMax - cornerMin;
  const Vector2 pivotPos = cornerMin + Vector2::Scale(size, pivot_);

  World w;
  w.local = Rect(cornerMin.x - pivotPos.x, cornerMin.y - pivotPos.y, size.x, size.y);
  // The pivot is placed with the parent's scale alone; localScale_ enters only w.scale, so scaling
  // an element leaves its pivot in place.
  w.origin = parentOrigin + Vector2::Scale(parentScale, pivotPos);
  w.scale = Vector2::Scale(parentScale, localScale_);
  // The version moves only when the result differs, so a change without effect keeps the
  // descendants' caches valid.
  if (version_ == 0 || !SameWorld(w.local, world_.local) || !(w.origin == world_.origin) ||
      !(w.scale == world_.scale)) {
    world_ = w;
    version_ = ++g_geometryCounter;
  }
  dirty_ = false;
  cachedParent_ = parentKey;
  cachedParentVersion_ = parentVersion;
  return world_;
}

Rect RectTransform::rect() const { return Validate().local; }

Vector2 RectTransform::worldScale() const { return Validate().scale; }

Rect RectTransform::worldRect() const {
  const World& w = Validate();
  const Vector2 a = w.origin + Vector2::Scale(w.scale, w.local.min());
  const Vector2 b = w.origin + Vector2::Scale(w.scale, w.local.max());
  // A negative scale swaps the corners, so they are sorted again here.
  return Rect::MinMax(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y));
}

Vector2 RectTransform::LocalToScreen(Vector2 local) const {
  const World& w = Validate();
  return w.origin + Vector2::Scale(w.scale, local);
}

Vector2 RectTransform::ScreenToLocal(Vector2 screen) const {
  const World& w = Validate();
  const Vector2 d = screen - w.origin;
  // An axis scaled to 0 has no inverse; its coordinate becomes 0, the pivot.
  return Vector2(w.scale.x != 0 ? d.x / w.scale.x : 0, w.scale.y != 0 ? d.y / w.scale.y : 0);
}

bool RectTransform::ContainsScreenPoint(Vector2 screen) const { return worldRect().Contains(screen); }

uint64_t RectTransform::geometryVersion() const {
  // Without this call a change in an ancestor would not have reached version_ yet.
  Validate();
  return version_;
}

void RectTransform::OnEnable() { MarkLayoutChanged(); }
void RectTransform::OnDisable() { MarkLayoutChanged(); }

namespace {
// The engine tells of children and components that changed; what the layout
// pass worked out for that element is stale then.
const bool g_listening = [] {
  SetStructureListener([](Element* element) { MarkLayoutChanged(element); });
  return true;
}();
}  // namespace

bool ScreenPointToLocalPoint(const RectTransform* rect, Vector2 screenPoint, Vector2& local) {
  if (!rect) return false;
  local = rect->ScreenToLocal(screenPoint);
  return true;
}

RectTransform* RectOf(Element* element) {
  if (!element) return nullptr;
  if (RectTransform* rt = element->GetComponent<RectTransform>()) return rt;
  return element->AddComponent<RectTransform>();
}

// Without a parent the element comes from the current engine; the result is null when there is
// none.
Element* CreateUiElement(Element* parent, std::string name) {
  Element* e = nullptr;
  if (parent) {
    e = parent->CreateChild(std::move(name));
  } else if (Engine* engine = Engine::Current()) {
    e = engine->CreateElement(std::move(name));
  }
  if (!e) return nullptr;
  RectOf(e);
  return e;
}

}  // namespace kx::ui
