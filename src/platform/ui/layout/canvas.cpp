/*
 * Computes a canvas's scale from the screen size and runs its layout pass when something is out of
 * date. The canvas remembers the layout epoch and screen version of its last pass: a difference in
 * either means a full pass, otherwise pending changes under the root decide. IdleSeconds tests the
 * same conditions as UpdateLayout, so the two must change together.
 */
#include "platform/ui/layout/canvas.h"

#include <limits>
#include <algorithm>
#include <cmath>

#include "platform/engine/engine.h"
#include "platform/ui/layout/layout.h"
#include "platform/ui/layout/rect_transform.h"
#include "platform/ui/render/screen.h"

namespace kx::ui {
float Canvas::ComputeScaleFactor(Vector2 screenPixels, Vector2 reference, float match) {
  // Written as negated comparisons so that NaN also ends up at factor 1, before any division or
  // logarithm.
  if (!(reference.x > 0) || !(reference.y > 0) || !(screenPixels.x > 0) || !(screenPixels.y > 0)) return 1;
  const float m = std::clamp(match, 0.0f, 1.0f);
  const float logWidth = std::log2(screenPixels.x / reference.x);
  const float logHeight = std::log2(screenPixels.y / reference.y);
  // A 2160 x 2340 screen with reference 1080 x 2340 and match 0.5 has logs 1 and 0, blended to
  // 0.5, so the factor is about 1.41.
  return std::exp2(logWidth + (logHeight - logWidth) * m);
}

float Canvas::scaleFactor() const {
  if (scaleFactorOverride > 0) return scaleFactorOverride;
  return ComputeScaleFactor(pixelSize(), referenceResolution, matchWidthOrHeight);
}

Vector2 Canvas::pixelSize() const {
  return Vector2(static_cast<float>(Screen::width()), static_cast<float>(Screen::height()));
}

Vector2 Canvas::size() const { return pixelSize() / scaleFactor(); }

Rect Canvas::safeAreaInUnits() const {
  const Rect safe = Screen::safeArea();
  const float s = scaleFactor();
  return Rect(safe.x / s, safe.y / s, safe.width / s, safe.height / s);
}

RectTransform* Canvas::rectTransform() const { return element() ? element()->GetComponent<RectTransform>() : nullptr; }

void Canvas::Awake() { RectOf(element()); }

double Canvas::IdleSeconds() const {
  if (!keepsBaseUpdate()) return 0;
  if (layoutEpoch_ != LayoutEpoch() || screenVersion_ != Screen::version()) return 0;
  const RectTransform* root = rectTransform();
  // Without a RectTransform there is nothing to lay out, so no frame is asked for.
  return root && LayoutPending(*root) ? 0.0 : std::numeric_limits<double>::infinity();
}

void Canvas::LateUpdate() { UpdateLayout(); }

void Canvas::UpdateLayout() {
  const bool full = layoutEpoch_ != LayoutEpoch() || screenVersion_ != Screen::version();
  RectTransform* root = rectTransform();
  if (!full && (!root || !LayoutPending(*root))) return;
  if (root && element()->ActiveInHierarchy()) RunLayoutPass(root, full);
  layoutEpoch_ = LayoutEpoch();
  screenVersion_ = Screen::version();
}

void Canvas::ForceUpdateCanvases() {
  for (Canvas* canvas : ActiveCanvases()) canvas->UpdateLayout();
}

std::vector<Canvas*> Canvas::ActiveCanvases() {
  std::vector<Canvas*> out;
  Engine* engine = Engine::Current();
  if (!engine) return out;
  for (Element* root : engine->roots()) {
    if (!root->activeSelf() || root->IsDestroying()) continue;
    Canvas* canvas = root->GetComponent<Canvas>();
    if (canvas && canvas->isActiveAndEnabled()) out.push_back(canvas);
  }
  // The stable sort keeps canvases of equal sortingOrder in the engine's root order.
  std::stable_sort(out.begin(), out.end(), [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
  return out;
}

Canvas* CreateCanvas(std::string name, int sortingOrder) {
  Engine* engine = Engine::Current();
  if (!engine) return nullptr;
  Element* root = engine->CreateElement(std::move(name));
  RectOf(root);
  Canvas* canvas = root->AddComponent<Canvas>();
  canvas->sortingOrder = sortingOrder;
  return canvas;
}

}  // namespace kx::ui
