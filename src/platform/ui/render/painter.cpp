/*
 * Collects the vertices and triangle indices of a mesh.
 */
#include "platform/ui/render/painter.h"

namespace kx::ui {

void VertexHelper::AddVert(Vector2 position, Color color, Vector2 uv) { vertices_.push_back({position, color, uv}); }

void VertexHelper::AddTriangle(int a, int b, int c) {
  indices_.push_back(a);
  indices_.push_back(b);
  indices_.push_back(c);
}

void VertexHelper::AddQuad(const Vertex (&corners)[4]) {
  // Read before the corners are added, so indices continue from earlier vertices: with 4 present,
  // the triangles are 4, 5, 6 and 6, 7, 4.
  const int start = currentVertCount();
  for (const Vertex& v : corners) vertices_.push_back(v);
  AddTriangle(start, start + 1, start + 2);
  AddTriangle(start + 2, start + 3, start);
}

void VertexHelper::Clear() {
  vertices_.clear();
  indices_.clear();
}

}  // namespace kx::ui
