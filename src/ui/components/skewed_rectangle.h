// SkewedRectangle: a parallelogram filling the rectangle, its slanted sides
// leaning by Angle degrees (horizontally, or vertically with `vertical`).
// Straight mapping keeps the texture's proportions inside the slant; Skewed
// mapping slants the texture with the shape.
#pragma once

#include <cstdint>

#include "platform/ui/widgets/mesh_graphic.h"

namespace kx {

class SkewedRectangle : public ui::MeshGraphic {
 public:
  enum class MappingType : int32_t { Straight = 0, Skewed = 1 };

  float Angle = 12;
  MappingType Mapping = MappingType::Straight;
  bool vertical = false;

  // The mesh for a rectangle, as OnPopulateMesh builds it.
  static void BuildMesh(ui::VertexHelper& vh, const ui::Rect& rect, ui::Color color, float angleDegrees,
                        MappingType mapping, bool vertical);

 protected:
  void OnPopulateMesh(ui::VertexHelper& vh) override;
  uint64_t MeshKey() const override;
};

}  // namespace kx
