/*
 * Builds a frame of four trapezoids, two triangles each, between an outer ring of corners and an
 * inner one. The two rings carry different vertex colours, and blending between them makes the
 * fade. OnPopulateMesh passes in the pixel-snapped rectangle, and MeshKey condenses the depths and
 * the inner colour into one number.
 */
#include "ui/components/inner_gradient.h"

#include <bit>

#include "platform/ui/layout/rect_transform.h"
#include "ui/components/pixel_rect.h"

namespace kx {

void InnerGradient::BuildMesh(ui::VertexHelper& vh, const ui::Rect& r, ui::Color outer, ui::Color inner,
                              float left, float right, float top, float bottom) {
  const float x = r.x, y = r.y, w = r.width, h = r.height;
  // An empty rectangle has no texture space to map the inner corners into.
  const float u = w != 0 ? 1 / w : 0;
  const float v = h != 0 ? 1 / h : 0;
  vh.AddVert({x, y}, outer, {0, 0});
  vh.AddVert({x, y + h}, outer, {0, 1});
  vh.AddVert({x + w, y + h}, outer, {1, 1});
  vh.AddVert({x + w, y}, outer, {1, 0});
  // Dividing by the size turns a depth into a texture coordinate: in a width of 200, Left 40 gives
  // 0.2 and Right 40 gives 0.8.
  vh.AddVert({x + left, y + bottom}, inner, {left * u, bottom * v});
  vh.AddVert({x + left, y + h - top}, inner, {left * u, 1 - top * v});
  vh.AddVert({x + w - right, y + h - top}, inner, {1 - right * u, 1 - top * v});
  vh.AddVert({x + w - right, y + bottom}, inner, {1 - right * u, bottom * v});
  // Both rings run bottom-left, top-left, top-right, bottom-right, so vertex i + 4 is the inner
  // partner of corner i. Each triangle uses at least one outer corner, which keeps the middle
  // open.
  static constexpr int kTriangles[8][3] = {{0, 4, 7}, {7, 3, 0}, {3, 7, 6}, {6, 2, 3},
                                           {2, 6, 5}, {5, 1, 2}, {1, 5, 4}, {4, 0, 1}};
  for (const auto& t : kTriangles) vh.AddTriangle(t[0], t[1], t[2]);
}

void InnerGradient::OnPopulateMesh(ui::VertexHelper& vh) {
  vh.Clear();
  BuildMesh(vh, PixelAdjustedRect(rectTransform()), color(), InnerColor, Left, Right, Top, Bottom);
}

// Mixes the raw bits of each float in turn. The graphic's own colour and rectangle are not part of
// this key.
uint64_t InnerGradient::MeshKey() const {
  uint64_t key = 1469598103934665603ull;
  auto mix = [&](float f) { key = (key ^ std::bit_cast<uint32_t>(f)) * 1099511628211ull; };
  for (float f : {Left, Right, Top, Bottom, InnerColor.r, InnerColor.g, InnerColor.b, InnerColor.a}) mix(f);
  return key;
}

}  // namespace kx
