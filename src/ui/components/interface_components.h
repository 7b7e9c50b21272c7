// The small interface components as layouts name them (SkewedRectangle,
// InnerGradient, ClickArea, BackgroundImage, IconList, TexturePerPlatform,
// ShaderUniforms, SliderSeeker, BlockScrollEnoughtSpace, LoadScene,
// LoadingPanelController, ToggleItem, LocalizedText, GenericButton,
// GenericScrollRect, SimpleUrlButton, PooledButton). Register once at
// start-up, before templates load.
#pragma once

#include "platform/ui/templates/component_registry.h"

namespace kx {

void RegisterInterfaceComponents(ui::ComponentRegistry& registry);

}  // namespace kx
