// Painter: what a Graphic draws with. The renderer implements it on an SDL
// renderer; graphics only describe what goes where, in screen pixels (y-up)
// and final colours (group opacity already applied by the caller through
// PaintState).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/text/text_measurer.h"
#include "platform/ui/layout/geometry.h"
#include "platform/ui/render/texture.h"

namespace kx::ui {

struct Vertex {
  Vector2 position;  // local units when built, screen pixels when painted
  Color color;
  Vector2 uv;        // y-up (texture.h)
};

// Mesh building, as custom graphics do it.
class VertexHelper {
 public:
  int currentVertCount() const { return static_cast<int>(vertices_.size()); }
  int currentIndexCount() const { return static_cast<int>(indices_.size()); }
  void AddVert(Vector2 position, Color color, Vector2 uv = {});
  void AddVert(const Vertex& vertex) { vertices_.push_back(vertex); }
  // Indices of vertices already added; a triangle naming a vertex that does
  // not exist is dropped when painted.
  void AddTriangle(int a, int b, int c);
  // Two triangles over four vertices given counter-clockwise from the
  // lower-left one.
  void AddQuad(const Vertex (&corners)[4]);
  void Clear();

  const std::vector<Vertex>& vertices() const { return vertices_; }
  std::vector<Vertex>& vertices() { return vertices_; }
  const std::vector<int>& indices() const { return indices_; }

 private:
  std::vector<Vertex> vertices_;
  std::vector<int> indices_;
};

// One stretch of text in one font file, positioned on its baseline.
struct GlyphRun {
  std::string_view text;  // UTF-8
  text::FontFile font;
  int pixelSize = 24;
  bool bold = false;  // drawn emboldened (a synthetic style of this file)
  bool italic = false;
  Vector2 baselineStart;  // screen pixels, y-up
  Color color;
};

class Painter {
 public:
  virtual ~Painter() = default;
  // A texture (null: white) rectangle `uv` stretched over `screen`, tinted.
  virtual void DrawQuad(const Rect& screen, const TexturePtr& texture, const Rect& uv, Color tint) = 0;
  // Triangles; vertex positions in screen pixels.
  virtual void DrawMesh(const std::vector<Vertex>& vertices, const std::vector<int>& indices,
                        const TexturePtr& texture) = 0;
  // Glyphs drawn in white and tinted, the run's baseline starting at
  // `baselineStart`.
  virtual void DrawGlyphRun(const GlyphRun& run) = 0;
};

struct PaintState {
  float alpha = 1;  // product of the enclosing groups' alpha
};

}  // namespace kx::ui
