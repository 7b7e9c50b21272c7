// Canvas: the root of an interface tree, on a root element. Its rectangle is
// the whole screen in layout units: the screen's pixels divided by the
// interface scale factor, which is chosen so that a screen of the reference
// resolution (1080 x 2340 by default) has factor 1 and other screens scale
// between matching its width and its height (`matchWidthOrHeight` 0 = width
// only, 1 = height only, blended in log space in between).
//
// Canvases draw in `sortingOrder` (higher on top; equal orders in root
// order) and hit tests see them the other way round.
//
// The layout pass (layout groups, content size fitters) runs in the
// canvas's LateUpdate and before drawing, only when something changed since
// the last pass, and then only over what changed (layout_rebuild.h); the
// whole tree after a screen change or MarkLayoutChanged(). ForceUpdateCanvases
// runs it at once (after building a screen, before reading sizes that
// layout groups drive).
//
// Threading: frame thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/engine/component.h"
#include "platform/ui/layout/geometry.h"

namespace kx::ui {

class RectTransform;

class Canvas : public Component {
 public:
  Vector2 referenceResolution{1080, 2340};
  float matchWidthOrHeight = 0.5f;
  int sortingOrder = 0;
  // Set (above 0) to use this factor instead of the computed one.
  float scaleFactorOverride = 0;

  // Layout units per screen: the interface scale factor.
  float scaleFactor() const;
  // Screen size in pixels and in layout units.
  Vector2 pixelSize() const;
  Vector2 size() const;
  // The safe area in layout units, relative to the canvas's lower-left
  // corner.
  Rect safeAreaInUnits() const;

  RectTransform* rectTransform() const;

  // The layout pass of this canvas, when something changed since the last.
  void UpdateLayout();
  // The layout pass of every active canvas, now.
  static void ForceUpdateCanvases();

  // Active, enabled canvases on root elements, in drawing order (bottom
  // first).
  static std::vector<Canvas*> ActiveCanvases();

  // The scale factor for a screen size, as a canvas with these settings
  // computes it.
  static float ComputeScaleFactor(Vector2 screenPixels, Vector2 reference, float match);

 protected:
  void Awake() override;
  void LateUpdate() override;

 public:
  // A frame is due only when a layout pass would run.
  double IdleSeconds() const override;

 protected:

 private:
  uint64_t layoutEpoch_ = ~uint64_t{0};
  uint64_t screenVersion_ = 0;
};

// A new root element with a stretched Canvas (the usual start of a scene).
Canvas* CreateCanvas(std::string name, int sortingOrder = 0);

}  // namespace kx::ui
