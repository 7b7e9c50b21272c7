#include "console_screens/console_screen_builder.h"

#include "ui/screen_builders.h"

namespace kx {

// Plain template screens until the console screens are built here.
UiScreen* ConsoleScreenBuilder::BuildGenericScreen(const LightJSON::JSONPtr& setup, bool isPopup) {
  return TemplateScreenBuilder().BuildGenericScreen(setup, isPopup);
}

void ConsoleScreenBuilder::AddKX2019NavBar(UiScreen* screen, const LightJSON::JSONPtr& setup) {
  TemplateScreenBuilder().AddKX2019NavBar(screen, setup);
}

UiScreen* ConsoleScreenBuilder::BuildSearchFieldPopup(bool isPassword) {
  return TemplateScreenBuilder().BuildSearchFieldPopup(isPassword);
}

}  // namespace kx
