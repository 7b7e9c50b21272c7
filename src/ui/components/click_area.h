// ClickArea: an invisible touch target over its rectangle; it draws nothing
// but catches (or blocks) touches like any graphic.
#pragma once

#include "platform/ui/widgets/mesh_graphic.h"

namespace kx {

class ClickArea : public ui::MeshGraphic {
 protected:
  void OnPopulateMesh(ui::VertexHelper& vh) override { vh.Clear(); }
};

}  // namespace kx
