#include "app/settings/settings_screen_builder.h"

#include "ui/screen_builders.h"

namespace kx {

UiScreen* SettingsScreenBuilder::BuildSettingsScreen(bool /*fromGame*/) {
  return TemplateScreenBuilder::Instantiate("screen_settings");
}

}  // namespace kx
