// The media views as layouts name them (VideoWidget,
// FullscreenVideoContainer, NewsPopup, TextScroller). Register once at
// start-up, before templates load.
#pragma once

#include "platform/ui/templates/component_registry.h"

namespace kx {

void RegisterMediaComponents(ui::ComponentRegistry& registry);

}  // namespace kx
