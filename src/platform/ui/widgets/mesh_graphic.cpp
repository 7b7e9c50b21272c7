/*
 * Collects triangles in local units, keeps the last built mesh, and hands it to the painter in
 * screen space. Paint gets its mesh from mesh(), which runs OnPopulateMesh again only when the
 * rectangle's geometry, the mesh version, the colour or MeshKey() differs from the last build. The
 * default OnPopulateMesh copies what was given from outside, while LineRenderer generates quads
 * and joint discs from its points.
 */
#include "platform/ui/widgets/mesh_graphic.h"

#include <cmath>

#include "platform/ui/layout/rect_transform.h"

namespace kx::ui {

int MeshGraphic::AddVertex(Vector2 position, Color color, Vector2 uv) {
  given_.AddVert(position, color, uv);
  SetVerticesDirty();
  // The index counts from the last Clear and can go straight into AddTriangle.
  return given_.currentVertCount() - 1;
}

void MeshGraphic::AddTriangle(int a, int b, int c) {
  given_.AddTriangle(a, b, c);
  SetVerticesDirty();
}

void MeshGraphic::Clear() {
  given_.Clear();
  SetVerticesDirty();
}

void MeshGraphic::OnPopulateMesh(VertexHelper& vh) {
  for (const Vertex& v : given_.vertices()) vh.AddVert(v);
  const std::vector<int>& idx = given_.indices();
  // Indices are taken in threes; an incomplete group at the end is left out.
  for (size_t i = 0; i + 2 < idx.size(); i += 3) vh.AddTriangle(idx[i], idx[i + 1], idx[i + 2]);
}

const VertexHelper& MeshGraphic::mesh() {
  const RectTransform* rect = rectTransform();
  const uint64_t geometry = rect ? rect->geometryVersion() : 0;
  // builtColor_ starts with components of -1, so an ordinary colour differs on the first call and
  // the mesh gets built even if the versions are still 0.
  if (geometry != builtGeometry_ || meshVersion() != builtMesh_ || !(color() == builtColor_) ||
      MeshKey() != builtKey_) {
    // OnPopulateMesh appends, so without this the previous triangles would stay in the mesh.
    built_.Clear();
    OnPopulateMesh(built_);
    builtGeometry_ = geometry;
    builtMesh_ = meshVersion();
    builtColor_ = color();
    builtKey_ = MeshKey();
  }
  return built_;
}

void MeshGraphic::Paint(Painter& painter, const PaintState& state) {
  RectTransform* rect = rectTransform();
  if (!rect) return;
  const VertexHelper& vh = mesh();
  if (vh.indices().empty()) return;
  Color multiply = tint();
  // Tint and inherited alpha are applied to the painted copy; mesh() does not compare them.
  multiply.a *= state.alpha;
  std::vector<Vertex> screen;
  screen.reserve(vh.vertices().size());
  for (const Vertex& v : vh.vertices()) {
    Vertex s = v;
    s.position = rect->LocalToScreen(v.position);
    s.color = v.color * multiply;
    screen.push_back(s);
  }
  painter.DrawMesh(screen, vh.indices(), texture());
}

// --- LineRenderer ---

LineRenderer::LineRenderer() { raycastTarget = false; }

void LineRenderer::SetPoints(std::vector<Vector2> points) {
  points_ = std::move(points);
  SetVerticesDirty();
}

void LineRenderer::SetLineWidth(float width) {
  if (width == lineWidth_) return;
  lineWidth_ = width;
  SetVerticesDirty();
}

void LineRenderer::OnPopulateMesh(VertexHelper& vh) {
  const size_t n = points_.size();
  // The negated test also turns away a NaN width.
  if (n < 2 || !(lineWidth_ > 0)) return;
  const float half = lineWidth_ * 0.5f;
  const Color c = color();
  auto colorAt = [&](size_t i) {
    if (!fadeTail) return c;
    // The fade goes by point index, not by distance: five points get 0, 0.25, 0.5, 0.75 and 1
    // times the alpha. n is at least 2 here, so the divisor is not zero.
    return c.WithAlpha(c.a * static_cast<float>(i) / static_cast<float>(n - 1));
  };
  for (size_t i = 0; i + 1 < n; ++i) {
    const Vector2 a = points_[i];
    const Vector2 b = points_[i + 1];
    const Vector2 d = b - a;
    const float len = d.length();
    // Coinciding points give no direction, and the normal below divides by len.
    if (len <= 0.0001f) continue;
    // The direction turned by 90 degrees and scaled to half the width: d = (3, 4) with width 10
    // gives (-4, 3), which has length 5.
    const Vector2 normal(-d.y / len * half, d.x / len * half);
    const Color ca = colorAt(i);
    const Color cb = colorAt(i + 1);
    const int start = vh.currentVertCount();
    vh.AddVert(a - normal, ca, {0, 0});
    vh.AddVert(a + normal, ca, {0, 1});
    vh.AddVert(b + normal, cb, {1, 1});
    vh.AddVert(b - normal, cb, {1, 0});
    vh.AddTriangle(start, start + 1, start + 2);
    vh.AddTriangle(start + 2, start + 3, start);
  }
  if (!roundJoints) return;
  // A disc at each inner point fills the gap between two segments.
  constexpr int kSegments = 10;
  for (size_t i = 1; i + 1 < n; ++i) {
    const Vector2 p = points_[i];
    const Color cp = colorAt(i);
    const int centre = vh.currentVertCount();
    vh.AddVert(p, cp, {0.5f, 0.5f});
    // Rim vertex k has index centre + k + 1. The loop includes k = kSegments, which repeats the
    // first rim position and closes the disc.
    for (int k = 0; k <= kSegments; ++k) {
      const float angle = static_cast<float>(k) / kSegments * 6.2831853f;
      vh.AddVert(p + Vector2(std::cos(angle) * half, std::sin(angle) * half), cp, {0.5f, 0.5f});
      if (k > 0) vh.AddTriangle(centre, centre + k, centre + k + 1);
    }
  }
}

}  // namespace kx::ui
