// Makes the components of the older games' screens available to templates
// by type name: Carousel, CarouselRow, CarouselItem, ActionCarousel,
// ActionItem, ConsoleCarouselController, CoachScreenController, CoachItem,
// StartButton, RecapContainer.
#pragma once

#include "platform/ui/templates/component_registry.h"

namespace kx {

void RegisterOlderGameComponents(ui::ComponentRegistry& registry);
// The same, unless the registry already has them.
void RegisterOlderGameComponentsOnce(ui::ComponentRegistry& registry);
// Everything the older games' templates name, the shared parts too (screens,
// localized texts, scrollers, the pool, the console screens' components
// with the image loader), each unless already there: for
// hosts that run these screens without the app (tests, tools).
void RegisterOlderGameTemplateComponents(ui::ComponentRegistry& registry);

}  // namespace kx
