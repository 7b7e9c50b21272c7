/*
 * Forms a parallelogram from two triangles by pulling two opposite corners of the rectangle
 * inwards. OnPopulateMesh passes in the pixel-snapped rectangle and the fields that MeshKey packs
 * into one number.
 */
#include "ui/components/skewed_rectangle.h"

#include <bit>
#include <cmath>
#include <numbers>

#include "platform/ui/layout/rect_transform.h"
#include "ui/components/pixel_rect.h"

namespace kx {

void SkewedRectangle::BuildMesh(ui::VertexHelper& vh, const ui::Rect& r, ui::Color color, float angleDegrees,
                                MappingType mapping, bool vertical) {
  // At 12 degrees t is about 0.213, so a height of 100 moves the lower-left corner right, and the
  // upper-right one left, by about 21.
  const float t = std::tan(angleDegrees * std::numbers::pi_v<float> / 180.0f);
  const float e = mapping == MappingType::Straight ? t : 0.0f;
  const float x = r.x, y = r.y, w = r.width, h = r.height;
  if (vertical) {
    vh.AddVert({x, y + w * t}, color, {0, e});
  } else {
    vh.AddVert({x + h * t, y}, color, {e, 0});
  }
  vh.AddVert({x, y + h}, color, {0, 1});
  if (vertical) {
    vh.AddVert({x + w, y + h - w * t}, color, {1, 1 - e});
  } else {
    vh.AddVert({x + w - h * t, y + h}, color, {1 - e, 1});
  }
  vh.AddVert({x + w, y}, color, {1, 0});
  vh.AddTriangle(0, 1, 2);
  vh.AddTriangle(2, 3, 0);
}

void SkewedRectangle::OnPopulateMesh(ui::VertexHelper& vh) {
  vh.Clear();
  BuildMesh(vh, PixelAdjustedRect(rectTransform()), color(), Angle, Mapping, vertical);
}

// Bit 0 holds vertical, bit 1 the mapping, and the angle's 32 bits start at bit 2. A third mapping
// value would run into the angle's bits and need a wider shift.
uint64_t SkewedRectangle::MeshKey() const {
  return (uint64_t{std::bit_cast<uint32_t>(Angle)} << 2) | (static_cast<uint64_t>(Mapping) << 1) |
         (vertical ? 1u : 0u);
}

}  // namespace kx
