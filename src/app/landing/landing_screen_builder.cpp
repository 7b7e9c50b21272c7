#include "app/landing/landing_screen_builder.h"

#include "ui/screen_builders.h"

namespace kx {

UiScreen* LandingScreenBuilder::BuildLandingScreen() { return TemplateScreenBuilder::Instantiate("screen_landing"); }

UiScreen* LandingScreenBuilder::BuildControllerTutorialScreen() {
  return TemplateScreenBuilder::Instantiate("screen_controller_tutorial");
}

}  // namespace kx
