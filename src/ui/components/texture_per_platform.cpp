/*
 * Swaps the picture only when both a replacement and an Image exist; otherwise the layout's own
 * stays.
 */
#include "ui/components/texture_per_platform.h"

#include "platform/engine/element.h"
#include "platform/ui/widgets/image.h"

namespace kx {

void TexturePerPlatform::Apply() {
  if (!AndroidTexture) return;
  if (auto* image = GetComponent<ui::Image>()) image->SetTexture(AndroidTexture);
}

}  // namespace kx
