// Graphic: base of everything drawn (Image, RawImage, Text, MeshGraphic,
// LineRenderer). A graphic fills its element's rectangle; it is drawn when
// it is enabled and its element is active, in hierarchy order (parents
// before children, siblings in order), with the opacity of the enclosing
// canvas groups and inside the enclosing rect masks.
//
// A graphic with `raycastTarget` is a touch target: Raycaster (raycaster.h)
// finds the top-most one under a point.
//
// The drawn colour is color() times the tint (a multiplier that Selectable
// transitions fade, leaving color() to the designer and the logic).
//
// Threading: frame thread only.
#pragma once

#include <memory>

#include "platform/engine/component.h"
#include "platform/ui/layout/geometry.h"
#include "platform/ui/render/painter.h"

namespace kx::ui {

class RectTransform;

class Graphic : public Component {
 public:
  Color color() const { return color_; }
  void SetColor(Color color);
  float alpha() const { return color_.a; }
  void SetAlpha(float alpha) { SetColor(color_.WithAlpha(alpha)); }

  // Touch target (Raycaster). Texts and lines are not targets by default.
  bool raycastTarget = true;

  // The tint multiplier, fading to `target` over `duration` seconds (0: at
  // once), in scaled or real time.
  void CrossFadeColor(Color target, float duration, bool ignoreTimeScale = true);
  Color tint() const { return tint_; }
  // A CrossFadeColor is still under way.
  bool isFadingTint() const { return tintDuration_ > 0; }

  RectTransform* rectTransform() const;

  // Whether a screen point hits this graphic. The rectangle by default.
  virtual bool Raycast(Vector2 screenPoint) const;

  // Draws the graphic. Called by the renderer only for graphics that are
  // enabled and active.
  virtual void Paint(Painter& painter, const PaintState& state) = 0;

  // Something the mesh is built from changed (beyond the rectangle and the
  // colour, which are watched).
  void SetVerticesDirty() { ++meshVersion_; }
  uint64_t meshVersion() const { return meshVersion_; }

 protected:
  Graphic() = default;
  void Update() override;

 public:
  // A fading tint needs every frame; otherwise Update has nothing to do.
  double IdleSeconds() const override;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  // colour × tint × group alpha.
  Color DrawColor(const PaintState& state) const;

 private:
  Color color_ = Color::white();
  Color tint_ = Color::white();
  Color tintFrom_ = Color::white();
  Color tintTarget_ = Color::white();
  float tintDuration_ = 0;
  float tintElapsed_ = 0;
  bool tintUnscaled_ = true;
  uint64_t meshVersion_ = 1;
};

// Group opacity and interaction for a subtree. Nested groups multiply their
// alpha and combine their flags (any group not interactable or not blocking
// wins), up to a group with ignoreParentGroups.
class CanvasGroup : public Component {
 public:
  float alpha = 1;
  bool interactable = true;
  bool blocksRaycasts = true;
  bool ignoreParentGroups = false;

  // Combined over the element and its ancestors (disabled groups and groups
  // on inactive elements do not count).
  static float EffectiveAlpha(const Element* element);
  static bool AllowsInteraction(const Element* element);
  static bool AllowsRaycasts(const Element* element);
};

// Clips the drawing and the hit tests of its descendants to its rectangle
// (scroll viewports).
class RectMask : public Component {
 public:
  // The clip rectangle in screen pixels that applies to `element`'s own
  // drawing: the overlap of every enabled mask strictly above it. Empty
  // optional: no clipping.
  static std::optional<Rect> ClipFor(const Element* element);
};

}  // namespace kx::ui
