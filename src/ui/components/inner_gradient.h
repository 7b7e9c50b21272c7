// InnerGradient: a frame along the rectangle's edges whose colour fades
// from the graphic's colour at the edge to InnerColor at the given depth on
// each side; the middle is left empty.
#pragma once

#include <cstdint>

#include "platform/ui/widgets/mesh_graphic.h"

namespace kx {

class InnerGradient : public ui::MeshGraphic {
 public:
  // Depth of the frame on each side, in layout units.
  float Left = 40;
  float Right = 40;
  float Top = 40;
  float Bottom = 40;
  ui::Color InnerColor = ui::Color::white();

  static void BuildMesh(ui::VertexHelper& vh, const ui::Rect& rect, ui::Color outer, ui::Color inner, float left,
                        float right, float top, float bottom);

 protected:
  void OnPopulateMesh(ui::VertexHelper& vh) override;
  uint64_t MeshKey() const override;
};

}  // namespace kx
