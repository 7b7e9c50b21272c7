// The component types of the console screens' templates. The builder
// registers them before it makes its first screen; the app's start scene
// and the gallery may register them earlier.
#pragma once

namespace kx::ui {
class ComponentRegistry;
}

namespace kx {

void RegisterConsoleScreenComponents(ui::ComponentRegistry& registry);
// Once per registry (also registers the screen library's own types).
void RegisterConsoleScreenComponentsOnce(ui::ComponentRegistry& registry);

}  // namespace kx
