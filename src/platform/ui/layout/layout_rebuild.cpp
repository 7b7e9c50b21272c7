/*
 * Runs layout in two steps: MarkLayoutForRebuild leaves flags in the LayoutState of an element and
 * its ancestors, and RunLayoutPass walks the tree twice, axis 0 and then axis 1, following those
 * flags. The second walk clears them, so both axes see the same marks. While a pass is running,
 * the depth counter turns marks raised by its own setters into no-ops.
 */
#include "platform/ui/layout/layout_rebuild.h"

#include "platform/engine/element.h"
#include "platform/ui/layout/layout.h"
#include "platform/ui/layout/rect_transform.h"

namespace kx::ui {
namespace {

int g_passDepth = 0;
uint64_t g_runCount = 0;

RectTransform* RectOfParent(const Element* element) {
  for (Element* e = element->parent(); e; e = e->parent())
    if (auto* rt = e->GetComponent<RectTransform>()) return rt;
  return nullptr;
}

bool ReadsChildSizes(const RectTransform& rect) {
  const LayoutGroup* group = LayoutSourcesOf(rect).group;
  return group && group->isActiveAndEnabled();
}

void Visit(Element* element, int axis, bool force);

void VisitChildren(Element* element, int axis, bool force) {
  for (size_t i = 0; i < element->childCount(); ++i) Visit(element->GetChild(i), axis, force);
}

void Visit(Element* element, int axis, bool force) {
  // An inactive subtree keeps its marks, so a later pass that finds it active still lays it out.
  if (!element->activeSelf()) return;
  RectTransform* rect = element->GetComponent<RectTransform>();
  if (!rect) {
    // Nothing to compare without a rectangle: its children decide alone.
    VisitChildren(element, axis, force);
    return;
  }
  LayoutState& state = rect->layoutState();
  const Vector2 size = rect->rect().size();
  // state.size is stored only in the axis 1 walk. A width that goes from 100 to 120 in the first
  // walk therefore still differs in the second and runs the heights too. The first walk ignores
  // the height, which is not settled yet.
  const bool resized = !state.laidOut || (axis == 0 ? size.x != state.size.x : !(size == state.size));
  const bool run = force || state.dirty || resized;
  if (run) {
    const LayoutSources& sources = LayoutSourcesOf(*rect);
    // The fitter goes first, so that the group places its children in the size the fitter has just
    // set.
    if (sources.fitter && sources.fitter->isActiveAndEnabled()) sources.fitter->SetLayout(axis);
    if (sources.group && sources.group->isActiveAndEnabled()) sources.group->SetLayout(axis);
    ++g_runCount;
  }
  // Children of an element that ran are visited even without marks, since their rectangles may
  // have changed with it; each then compares its own size.
  if (run || state.descendantDirty) VisitChildren(element, axis, force);
  if (axis == 1) {
    state.dirty = false;
    state.descendantDirty = false;
    state.laidOut = true;
    state.size = rect->rect().size();
  }
}

}  // namespace

void MarkLayoutForRebuild(RectTransform* rect) {
  if (!rect || g_passDepth > 0 || !rect->element()) return;
  rect->layoutState().dirty = true;
  // Up through the groups that read this element's sizes: each lays out again.
  RectTransform* child = rect;
  while (RectTransform* parent = RectOfParent(child->element())) {
    if (!ReadsChildSizes(*parent)) break;
    parent->layoutState().dirty = true;
    child = parent;
  }
  // Every ancestor leads the pass down (no early stop: a skipped inactive
  // subtree may keep marks from before).
  for (RectTransform* above = RectOfParent(rect->element()); above; above = RectOfParent(above->element()))
    above->layoutState().descendantDirty = true;
}

bool LayoutPending(const RectTransform& root) {
  const LayoutState& state = root.layoutState();
  return state.dirty || state.descendantDirty || !state.laidOut || !(root.rect().size() == state.size);
}

void RunLayoutPass(RectTransform* root, bool full) {
  if (!root || !root->element()) return;
  ++g_passDepth;
  Visit(root->element(), 0, full);
  Visit(root->element(), 1, full);
  --g_passDepth;
}

uint64_t LayoutRunCount() { return g_runCount; }

}  // namespace kx::ui
