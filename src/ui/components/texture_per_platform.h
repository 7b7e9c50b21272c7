// TexturePerPlatform: gives the element's image the phone's own picture
// when one is set, in place of the one the layout shows elsewhere.
#pragma once

#include "platform/engine/component.h"
#include "platform/ui/templates/component_registry.h"
#include "platform/ui/render/texture.h"

namespace kx {

class TexturePerPlatform : public Component, public ui::ITemplateLoaded {
 public:
  ui::TexturePtr AndroidTexture;

  // Shows AndroidTexture on the element's image (nothing when unset).
  void Apply();
  void OnTemplateLoaded() override { Apply(); }
};

}  // namespace kx
