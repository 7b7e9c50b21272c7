#include "console_screens/older_games/older_game_screen_builder.h"

#include "platform/log/log.h"
#include "ui/screen_builders.h"

namespace kx {
namespace {

UiScreen* EmptyContainer(const char* what) {
  static bool logged = false;
  if (!logged) {
    logged = true;
    log::Info(std::string("UiBuilder : no ") + what + " screen yet, showing an empty container");
  }
  return TemplateScreenBuilder::Instantiate("screen_empty");
}

}  // namespace

UiScreen* OlderGameScreenBuilder::BuildMainCarouselScreen(const LightJSON::JSONPtr& /*setup*/) {
  return EmptyContainer("carousel");
}

UiScreen* OlderGameScreenBuilder::BuildLobbyScreen(const LightJSON::JSONPtr& /*lobbySetup*/) {
  return EmptyContainer("lobby");
}

void OlderGameScreenBuilder::AddRecapSetup(UiScreen* /*screen*/, const LightJSON::JSONPtr& /*setup*/) {}

}  // namespace kx
