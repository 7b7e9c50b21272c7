// Incremental layout: the layout pass visits only the parts of a tree that
// changed since the last pass.
//
// A change to an element (its rectangle, its text or picture, a layout
// setting, a child added, moved or hidden, a component enabled) marks the
// element: its own layout group and content size fitter run again in the
// next pass. Its sizes feed its parent's layout only when the parent has a
// layout group, so the mark climbs through parents with a group and stops
// at the first without one; the elements above only learn that something
// below them is marked, so the pass walks down to it without laying them
// out. An element whose rectangle the pass changes (a parent's group or its
// own fitter resized it, the screen turned) is laid out again with its
// subtree; one that keeps its size and holds no mark is skipped with all of
// its descendants.
//
// Setters called by the pass itself mark nothing: the pass settles the tree
// in one go, as a full pass does.
//
// Threading: frame thread only.
#pragma once

#include <cstdint>

#include "platform/ui/layout/geometry.h"

namespace kx {
class Element;
}

namespace kx::ui {

class RectTransform;

// What the pass remembers of one element (kept on its RectTransform).
struct LayoutState {
  bool dirty = true;             // its own group / fitter run in the next pass
  bool descendantDirty = false;  // some element below it is marked
  bool laidOut = false;          // `size` holds the size of the last pass
  Vector2 size;
};

// Marks `rect` and, through parents with a layout group, what depends on its
// sizes.
void MarkLayoutForRebuild(RectTransform* rect);

// Whether the next pass over `root`'s tree has something to do.
bool LayoutPending(const RectTransform& root);

// Settles widths, then heights, of `root`'s tree: only what changed, or
// every element with `full`.
void RunLayoutPass(RectTransform* root, bool full);

// Layouts of one element along one axis that ran (its group and fitter),
// over all passes of this process: what tests and benchmarks read to see how
// much a pass did.
uint64_t LayoutRunCount();

}  // namespace kx::ui
