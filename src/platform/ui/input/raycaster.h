// Hit testing: which graphics lie under a screen point, top-most first.
//
// A graphic is hit when it is a raycastTarget, enabled, on an active element,
// its Raycast() accepts the point (its rectangle by default), the point is
// inside every RectMask above it, and no enclosing CanvasGroup has
// blocksRaycasts off. Canvases are searched from the highest sortingOrder
// down; inside a canvas, later-drawn graphics (children after parents, later
// siblings after earlier ones) are on top.
//
// A CanvasGroup with interactable off does not hide its graphics from the
// test (they still catch the touch, as a greyed-out button does); Selectable
// checks interactability itself.
#pragma once

#include <vector>

#include "platform/engine/element.h"
#include "platform/ui/layout/geometry.h"

namespace kx::ui {

class Graphic;
class Canvas;

struct RaycastResult {
  Graphic* graphic = nullptr;
  Element* element = nullptr;
  Canvas* canvas = nullptr;
};

class Raycaster {
 public:
  // Every hit, top-most first.
  static std::vector<RaycastResult> RaycastAll(Vector2 screenPoint);
  // The top-most hit (empty result when nothing is hit).
  static RaycastResult Raycast(Vector2 screenPoint);
  // The element of the top-most hit, or null.
  static Element* ElementAt(Vector2 screenPoint);
  // Whether `graphic` alone would be hit at the point (ignoring what lies
  // above it).
  static bool IsHit(const Graphic* graphic, Vector2 screenPoint);
};

}  // namespace kx::ui
