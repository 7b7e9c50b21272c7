// Makes the screens, layers, chains and markers of this library available to
// templates by type name.
#pragma once

#include "platform/ui/templates/component_registry.h"

namespace kx {

// UiScreen, UiPopup, UiLayer, TransitionManager, PopupManager, GenericPopup,
// BackButton, BasicBackButton, SafeAreaSpacer, FullScreenRectNotch.
void RegisterUiScreenComponents(ui::ComponentRegistry& registry);
// The same, unless the registry already has them.
void RegisterUiScreenComponentsOnce(ui::ComponentRegistry& registry);

}  // namespace kx
