// MeshGraphic: triangles built by code. Either fill it from outside
// (AddVertex / AddTriangle, kept until Clear) or derive from it and build the
// mesh in OnPopulateMesh, which runs again whenever the rectangle, the colour
// or SetVerticesDirty() changed:
//
//   class SkewedRectangle : public MeshGraphic {
//     void OnPopulateMesh(VertexHelper& vh) override {
//       Rect r = rectTransform()->rect();   // local units, origin at the pivot
//       vh.AddVert({r.x, r.y}, color(), {0, 0});
//       ...
//       vh.AddTriangle(0, 1, 2);
//     }
//   };
//
// Positions are local units (y-up, origin at the pivot); the renderer maps
// them to the screen. An empty mesh draws nothing but the graphic still
// catches touches over its rectangle (an invisible touch catcher).
//
// LineRenderer: a polyline through local points with a width, as a mesh.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/ui/widgets/graphic.h"
#include "platform/ui/render/texture.h"

namespace kx::ui {

class MeshGraphic : public Graphic {
 public:
  const TexturePtr& texture() const { return texture_; }
  void SetTexture(TexturePtr texture) { texture_ = std::move(texture); }

  // Vertices and triangles given from outside (used by the default
  // OnPopulateMesh).
  int AddVertex(Vector2 position, Color color, Vector2 uv = {});
  void AddTriangle(int a, int b, int c);
  void Clear();

  // The mesh as last built (local units).
  const VertexHelper& mesh();

  void Paint(Painter& painter, const PaintState& state) override;

 protected:
  virtual void OnPopulateMesh(VertexHelper& vh);
  // Settings of a derived mesh that are plain fields: the mesh is rebuilt
  // when the key changes.
  virtual uint64_t MeshKey() const { return 0; }

 private:
  TexturePtr texture_;
  VertexHelper given_;
  VertexHelper built_;
  uint64_t builtGeometry_ = 0;
  uint64_t builtMesh_ = 0;
  uint64_t builtKey_ = 0;
  Color builtColor_{-1, -1, -1, -1};
};

class LineRenderer : public MeshGraphic {
 public:
  LineRenderer();

  const std::vector<Vector2>& points() const { return points_; }
  void SetPoints(std::vector<Vector2> points);
  float lineWidth() const { return lineWidth_; }
  void SetLineWidth(float width);
  // Round joints between segments (a fan at each inner point).
  bool roundJoints = true;
  // Fades the line's alpha from 0 at the first point to 1 at the last (a
  // trail).
  bool fadeTail = false;

 protected:
  void OnPopulateMesh(VertexHelper& vh) override;
  uint64_t MeshKey() const override { return (roundJoints ? 1u : 0u) | (fadeTail ? 2u : 0u); }

 private:
  std::vector<Vector2> points_;
  float lineWidth_ = 8;
};

}  // namespace kx::ui
