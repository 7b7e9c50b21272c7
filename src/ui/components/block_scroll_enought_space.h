// BlockScrollEnoughtSpace: keeps the scroll area on its element (and the
// scrollbar of its axis) off while the content fits in the viewport, so a
// short list does not wobble under the finger.
#pragma once

#include "platform/engine/component.h"

namespace kx {

class BlockScrollEnoughtSpace : public Component {
 public:
  // Applies the rule now (it runs every frame anyway).
  void Refresh();

 protected:
  void LateUpdate() override { Refresh(); }
  void Start() override { Refresh(); }
};

}  // namespace kx
