/*
 * Runs the tint fade of a graphic and works out which group opacity, group flags and clip
 * rectangle apply to an element. CrossFadeColor starts a fade, Update advances it and DrawColor
 * multiplies the result into the painted colour; a tintDuration_ above zero is what marks a fade
 * as running. The group and mask queries store nothing and climb the parent chain again on each
 * call.
 */
#include "platform/ui/widgets/graphic.h"

#include <limits>
#include <algorithm>

#include "platform/engine/element.h"
#include "platform/engine/time.h"
#include "platform/ui/layout/rect_transform.h"

namespace kx::ui {

void Graphic::SetColor(Color color) { color_ = color; }

RectTransform* Graphic::rectTransform() const { return element() ? RectOf(element()) : nullptr; }

bool Graphic::Raycast(Vector2 screenPoint) const {
  const RectTransform* rect = rectTransform();
  return rect && rect->ContainsScreenPoint(screenPoint);
}

void Graphic::CrossFadeColor(Color target, float duration, bool ignoreTimeScale) {
  // A zero, negative or NaN duration jumps straight to the target, as does a graphic that is
  // disabled or inactive.
  if (!(duration > 0) || !isActiveAndEnabled()) {
    tint_ = target;
    tintTarget_ = target;
    tintDuration_ = 0;
    return;
  }
  // Asking again for the same target mid-fade neither restarts the clock nor takes the new
  // duration.
  if (target == tintTarget_ && tintDuration_ > 0) return;  // already heading there
  tintFrom_ = tint_;
  tintTarget_ = target;
  tintDuration_ = duration;
  tintElapsed_ = 0;
  tintUnscaled_ = ignoreTimeScale;
}

double Graphic::IdleSeconds() const {
  return keepsBaseLateUpdate() && tintDuration_ <= 0 ? std::numeric_limits<double>::infinity() : 0.0;
}

void Graphic::Update() {
  if (tintDuration_ <= 0) return;
  tintElapsed_ += static_cast<float>(tintUnscaled_ ? Time::unscaledDeltaTime() : Time::deltaTime());
  // Capped so a late frame lands exactly on the target: 0.25 s into a 0.2 s fade gives 1, not
  // 1.25.
  const float t = std::min(1.0f, tintElapsed_ / tintDuration_);
  tint_ = Color::Lerp(tintFrom_, tintTarget_, t);
  if (t >= 1) tintDuration_ = 0;
}

void Graphic::OnEnable() { RectOf(element()); }

void Graphic::OnDisable() {
  // A fade cut short by hiding ends where it was heading.
  if (tintDuration_ > 0) {
    tint_ = tintTarget_;
    tintDuration_ = 0;
  }
}

Color Graphic::DrawColor(const PaintState& state) const {
  Color c = color_ * tint_;
  c.a *= state.alpha;
  return c;
}

// --- CanvasGroup ---

namespace {

// Every selectable asks this each frame: it builds no list.
template <class Fn>
void ForEachGroup(const Element* element, Fn&& fn) {
  for (const Element* e = element; e; e = e->parent()) {
    bool stop = false;
    bool done = false;
    if (e->activeSelf()) {
      e->ForEachComponent<CanvasGroup>([&](CanvasGroup* g) {
        if (done || !g->enabled()) return;
        if (!fn(*g)) {
          done = true;
          return;
        }
        // The group that sets this still counts; only ancestors are cut off. Alpha 0.5 here under
        // a parent of 0.5 yields 0.5, not 0.25.
        if (g->ignoreParentGroups) stop = true;
      });
    }
    if (done || stop) return;
  }
}

}  // namespace

float CanvasGroup::EffectiveAlpha(const Element* element) {
  float alpha = 1;
  ForEachGroup(element, [&](const CanvasGroup& g) {
    alpha *= g.alpha;
    return true;
  });
  return alpha;
}

bool CanvasGroup::AllowsInteraction(const Element* element) {
  bool allowed = true;
  ForEachGroup(element, [&](const CanvasGroup& g) {
    if (!g.interactable) allowed = false;
    // Returning false ends the climb at the first group that forbids.
    return allowed;
  });
  return allowed;
}

bool CanvasGroup::AllowsRaycasts(const Element* element) {
  bool allowed = true;
  ForEachGroup(element, [&](const CanvasGroup& g) {
    if (!g.blocksRaycasts) allowed = false;
    return allowed;
  });
  return allowed;
}

// --- RectMask ---

std::optional<Rect> RectMask::ClipFor(const Element* element) {
  std::optional<Rect> clip;
  for (const Element* e = element ? element->parent() : nullptr; e; e = e->parent()) {
    for (RectMask* mask : e->GetComponents<RectMask>()) {
      if (!mask->isActiveAndEnabled()) continue;
      auto* rect = e->GetComponent<RectTransform>();
      if (!rect) continue;
      const Rect r = rect->worldRect();
      // The first mask found sets the clip and outer ones narrow it: spans 0 to 100 and 50 to 200
      // leave 50 to 100.
      clip = clip ? Rect::Intersect(*clip, r) : r;
    }
  }
  return clip;
}

}  // namespace kx::ui
