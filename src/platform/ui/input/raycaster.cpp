/*
 * Finds hits by walking the elements of each active canvas depth-first, which yields drawing
 * order, and then reversing that list to get the top-most first. Visit() hands the blocking state
 * and the clip down by value, so a group or mask affects its own subtree and not its siblings.
 * IsHit() skips the walk and checks one graphic's groups and clip directly.
 */
#include "platform/ui/input/raycaster.h"

#include <optional>

#include "platform/ui/layout/canvas.h"
#include "platform/ui/widgets/graphic.h"
#include "platform/ui/layout/rect_transform.h"

namespace kx::ui {
namespace {

struct Walk {
  Vector2 point;
  Canvas* canvas;
  std::vector<RaycastResult>* hits;  // in drawing order
};

void Visit(Element* element, const Walk& walk, bool blocks, std::optional<Rect> clip) {
  if (!element->activeSelf() || element->IsDestroying()) return;
  for (CanvasGroup* g : element->GetComponents<CanvasGroup>()) {
    if (!g->enabled()) continue;
    // The reset comes before the group's own flag, so a group with ignoreParentGroups on and
    // blocksRaycasts off still lets rays through.
    if (g->ignoreParentGroups) blocks = true;
    if (!g->blocksRaycasts) blocks = false;
  }
  // Taken before this element's own masks are added: a RectMask clips the children, not the
  // graphics beside it on the same element.
  const bool inside = !clip || clip->Contains(walk.point);
  if (blocks && inside) {
    for (Graphic* graphic : element->GetComponents<Graphic>()) {
      if (!graphic->raycastTarget || !graphic->isActiveAndEnabled()) continue;
      if (graphic->Raycast(walk.point)) walk.hits->push_back({graphic, element, walk.canvas});
    }
  }
  for (RectMask* mask : element->GetComponents<RectMask>()) {
    if (!mask->isActiveAndEnabled()) continue;
    if (auto* rect = element->GetComponent<RectTransform>()) {
      const Rect r = rect->worldRect();
      // Nested masks narrow each other: one spanning x 0 to 100 with one spanning 50 to 150 inside
      // it leaves 50 to 100.
      clip = clip ? Rect::Intersect(*clip, r) : r;
    }
  }
  // Nothing below a mask that misses the point can be hit, and nothing
  // below a group that lets rays through, unless a group down there takes
  // them again (ignoreParentGroups).
  if (clip && !clip->Contains(walk.point)) return;
  for (size_t i = 0; i < element->childCount(); ++i) Visit(element->GetChild(i), walk, blocks, clip);
}

}  // namespace

std::vector<RaycastResult> Raycaster::RaycastAll(Vector2 screenPoint) {
  std::vector<RaycastResult> all;
  const std::vector<Canvas*> canvases = Canvas::ActiveCanvases();
  for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
    std::vector<RaycastResult> hits;
    Visit((*it)->element(), {screenPoint, *it, &hits}, true, std::nullopt);
    // Drawing order parent, first child, second child becomes second child, first child, parent.
    all.insert(all.end(), hits.rbegin(), hits.rend());
  }
  return all;
}

RaycastResult Raycaster::Raycast(Vector2 screenPoint) {
  std::vector<RaycastResult> all = RaycastAll(screenPoint);
  return all.empty() ? RaycastResult{} : all.front();
}

Element* Raycaster::ElementAt(Vector2 screenPoint) { return Raycast(screenPoint).element; }

bool Raycaster::IsHit(const Graphic* graphic, Vector2 screenPoint) {
  if (!graphic || !graphic->raycastTarget || !graphic->isActiveAndEnabled()) return false;
  const Element* element = graphic->element();
  if (!CanvasGroup::AllowsRaycasts(element)) return false;
  if (std::optional<Rect> clip = RectMask::ClipFor(element); clip && !clip->Contains(screenPoint)) return false;
  return graphic->Raycast(screenPoint);
}

}  // namespace kx::ui
