// Image: a sprite (or plain colour) filling the rectangle, stretched, nine-
// sliced or partly filled. RawImage: a whole texture, or the part `uvRect`
// names (video frames, downloaded pictures).
#pragma once

#include <cstdint>

#include "platform/ui/widgets/graphic.h"
#include "platform/ui/layout/layout.h"
#include "platform/ui/render/texture.h"

namespace kx::ui {

enum class ImageType : int32_t { Simple = 0, Sliced = 1, Filled = 3 };
// Filled images reveal the sprite from one side: fillOrigin 0 starts at the
// left (Horizontal) or bottom (Vertical), 1 at the right or top.
enum class FillMethod : int32_t { Horizontal = 0, Vertical = 1 };

class Image : public Graphic, public ILayoutElement {
 public:
  const SpritePtr& sprite() const { return sprite_; }
  void SetSprite(SpritePtr sprite);
  // A whole texture as the sprite (no borders).
  void SetTexture(TexturePtr texture);

  ImageType type = ImageType::Simple;
  // Sliced: whether the middle is drawn.
  bool fillCenter = true;
  // Sliced: scales the borders (2 = borders twice as thick).
  float pixelsPerUnitMultiplier = 1;
  // Simple: keep the sprite's proportions, centred in the rectangle.
  bool preserveAspect = false;
  FillMethod fillMethod = FillMethod::Horizontal;
  int fillOrigin = 0;
  float fillAmount = 1;

  // Size of the rectangle = the sprite's size in layout units.
  void SetNativeSize();

  void Paint(Painter& painter, const PaintState& state) override;

  // Preferred size: the sprite's; 0 without a sprite.
  float minWidth() const override { return 0; }
  float preferredWidth() const override;
  float minHeight() const override { return 0; }
  float preferredHeight() const override;

 private:
  SpritePtr sprite_;
};

class RawImage : public Graphic {
 public:
  const TexturePtr& texture() const { return texture_; }
  void SetTexture(TexturePtr texture) { texture_ = std::move(texture); }
  // Part of the texture shown, in uv (y-up) coordinates.
  Rect uvRect{0, 0, 1, 1};

  void SetNativeSize();
  void Paint(Painter& painter, const PaintState& state) override;

 private:
  TexturePtr texture_;
};

}  // namespace kx::ui
