/*
 * Turns a sprite or texture into tinted quads covering the element's world rectangle. Image::Paint
 * either cuts the picture into nine slices or draws one quad, which may first be fitted to the
 * sprite's proportions or trimmed to a fill amount. It works on two rectangles in step, one in
 * screen pixels and one in texture pixels, and ToUv converts the second only when a quad is drawn.
 * RawImage skips that step because its uvRect is already in uv.
 */
#include "platform/ui/widgets/image.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/layout/rect_transform.h"

namespace kx::ui {
namespace {

// Texture pixels (y-up) to uv.
Rect ToUv(const Rect& px, const Texture& texture) {
  // For a 256 pixel wide texture, a part starting at 128 and 64 wide becomes x 0.5, width 0.25.
  const float w = static_cast<float>(texture.width());
  const float h = static_cast<float>(texture.height());
  return Rect(px.x / w, px.y / h, px.width / w, px.height / h);
}

}  // namespace

void Image::SetSprite(SpritePtr sprite) {
  if (sprite == sprite_) return;
  sprite_ = std::move(sprite);
  // The preferred size comes from the sprite, so a new one can change how the layout places this
  // element.
  MarkLayoutChanged(element());
}

void Image::SetTexture(TexturePtr texture) { SetSprite(texture ? MakeSprite(std::move(texture)) : nullptr); }

float Image::preferredWidth() const {
  if (!sprite_ || !sprite_->texture) return 0;
  // The lower bound keeps a zero pixelsPerUnit from dividing by zero. 200 pixels at 2 per unit
  // make 100 units.
  return sprite_->textureRect().width / std::max(0.0001f, sprite_->pixelsPerUnit);
}

float Image::preferredHeight() const {
  if (!sprite_ || !sprite_->texture) return 0;
  return sprite_->textureRect().height / std::max(0.0001f, sprite_->pixelsPerUnit);
}

void Image::SetNativeSize() {
  if (!sprite_ || !sprite_->texture) return;
  if (RectTransform* rect = rectTransform()) {
    // Both anchors must meet in one point first, since the size delta equals the full size only
    // when the anchors span nothing.
    rect->SetAnchorMax(rect->anchorMin());
    rect->SetSizeDelta({preferredWidth(), preferredHeight()});
  }
}

void Image::Paint(Painter& painter, const PaintState& state) {
  RectTransform* rect = rectTransform();
  if (!rect) return;
  const Color c = DrawColor(state);
  if (c.a <= 0) return;
  Rect screen = rect->worldRect();
  if (screen.empty()) return;
  // Without a sprite the white texture is drawn, so the graphic shows as a plain block of its
  // colour.
  const TexturePtr& texture = sprite_ && sprite_->texture ? sprite_->texture : Texture::White();
  const Rect px = sprite_ && sprite_->texture ? sprite_->textureRect()
                                              : Rect(0, 0, static_cast<float>(texture->width()),
                                                     static_cast<float>(texture->height()));

  // A sliced image whose sprite has no border falls through to the single stretched quad below.
  if (type == ImageType::Sliced && sprite_ && sprite_->hasBorder()) {
    const Edges b = sprite_->border;
    const Vector2 scale = rect->worldScale();
    // Borders go from texture pixels to layout units to screen pixels: 40 pixels at 1 per unit and
    // a world scale of 0.5 cover 20 screen pixels.
    const float unit = std::max(0.0001f, sprite_->pixelsPerUnit * pixelsPerUnitMultiplier);
    // Border thickness on screen; shrunk together when the rectangle is
    // smaller than both borders.
    float left = b.left / unit * scale.x;
    float right = b.right / unit * scale.x;
    float bottom = b.bottom / unit * scale.y;
    float top = b.top / unit * scale.y;
    if (left + right > screen.width && left + right > 0) {
      // Borders of 40 and 40 in a width of 60 give k = 0.75, so each becomes 30 and the middle
      // column has no width left.
      const float k = screen.width / (left + right);
      left *= k;
      right *= k;
    }
    if (bottom + top > screen.height && bottom + top > 0) {
      const float k = screen.height / (bottom + top);
      bottom *= k;
      top *= k;
    }
    // Whole-pixel edges, shared by neighbouring slices, so that no seam
    // opens between them whatever the scale.
    const float xs[4] = {std::round(screen.xMin()), std::round(screen.xMin() + left), std::round(screen.xMax() - right),
                         std::round(screen.xMax())};
    const float ys[4] = {std::round(screen.yMin()), std::round(screen.yMin() + bottom),
                         std::round(screen.yMax() - top), std::round(screen.yMax())};
    // The source cuts keep the full border even when the screen borders were shrunk, so corners
    // are scaled down rather than cropped.
    const float us[4] = {px.xMin(), px.xMin() + b.left, px.xMax() - b.right, px.xMax()};
    const float vs[4] = {px.yMin(), px.yMin() + b.bottom, px.yMax() - b.top, px.yMax()};
    for (int row = 0; row < 3; ++row) {
      for (int col = 0; col < 3; ++col) {
        if (row == 1 && col == 1 && !fillCenter) continue;
        const Rect dst = Rect::MinMax(xs[col], ys[row], xs[col + 1], ys[row + 1]);
        const Rect src = Rect::MinMax(us[col], vs[row], us[col + 1], vs[row + 1]);
        // A slice with no texels in the sprite (borders meeting) still
        // fills its stretch with the texels at the seam.
        if (dst.empty()) continue;
        painter.DrawQuad(dst, texture, ToUv(src, *texture), c);
      }
    }
    return;
  }

  Rect src = px;
  if (type == ImageType::Simple && preserveAspect && px.height > 0 && screen.height > 0) {
    const float spriteAspect = px.width / px.height;
    const float rectAspect = screen.width / screen.height;
    // A 200x100 sprite in a 300x300 rectangle has aspect 2 against 1, so it keeps the full width,
    // gets height 150 and moves up by 75 to stay centred. A narrower sprite keeps the full height
    // instead.
    if (spriteAspect > rectAspect) {
      const float h = screen.width / spriteAspect;
      screen = Rect(screen.x, screen.y + (screen.height - h) * 0.5f, screen.width, h);
    } else {
      const float w = screen.height * spriteAspect;
      screen = Rect(screen.x + (screen.width - w) * 0.5f, screen.y, w, screen.height);
    }
  }
  if (type == ImageType::Filled) {
    const float amount = std::clamp(fillAmount, 0.0f, 1.0f);
    if (amount <= 0) return;
    if (fillMethod == FillMethod::Horizontal) {
      // Screen and source shrink by the same fraction, so the sprite is uncovered rather than
      // squeezed: 0.25 of a 400 pixel rectangle and a 200 pixel sprite shows 50 sprite pixels
      // across 100 on screen.
      const float w = screen.width * amount;
      const float sw = src.width * amount;
      // Both rectangles keep their right edge here. Values other than 1 act as origin 0.
      if (fillOrigin == 1) {
        screen = Rect(screen.xMax() - w, screen.y, w, screen.height);
        src = Rect(src.xMax() - sw, src.y, sw, src.height);
      } else {
        screen.width = w;
        src.width = sw;
      }
    } else {
      const float h = screen.height * amount;
      const float sh = src.height * amount;
      if (fillOrigin == 1) {
        screen = Rect(screen.x, screen.yMax() - h, screen.width, h);
        src = Rect(src.x, src.yMax() - sh, src.width, sh);
      } else {
        screen.height = h;
        src.height = sh;
      }
    }
  }
  painter.DrawQuad(screen, texture, ToUv(src, *texture), c);
}

void RawImage::SetNativeSize() {
  if (!texture_) return;
  if (RectTransform* rect = rectTransform()) {
    rect->SetAnchorMax(rect->anchorMin());
    // One texture pixel counts as one layout unit, and only the shown part is measured: a 512 wide
    // texture with a uvRect width of 0.5 gives 256.
    rect->SetSizeDelta({static_cast<float>(texture_->width()) * uvRect.width,
                        static_cast<float>(texture_->height()) * uvRect.height});
  }
}

void RawImage::Paint(Painter& painter, const PaintState& state) {
  RectTransform* rect = rectTransform();
  if (!rect) return;
  const Color c = DrawColor(state);
  if (c.a <= 0) return;
  const Rect screen = rect->worldRect();
  if (screen.empty()) return;
  painter.DrawQuad(screen, texture_ ? texture_ : Texture::White(), uvRect, c);
}

}  // namespace kx::ui
