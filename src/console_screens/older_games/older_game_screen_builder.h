// The older games' screens of the console screen builder: the mirrored main
// carousel, the coach lobby and the result recaps. ConsoleScreenBuilder
// inherits it and calls these three from BuildGenericScreen; nothing else of
// the older games' screens is reached from outside this folder.
//
// Frame thread only. A built screen belongs to the caller.
#pragma once

#include "json/json.h"

namespace kx {

class UiScreen;

class OlderGameScreenBuilder {
 public:
  virtual ~OlderGameScreenBuilder() = default;

  // The screen of a setup's "mainCarousel": its model, the carousel screen
  // and the console carousel controller attached to it.
  UiScreen* BuildMainCarouselScreen(const LightJSON::JSONPtr& setup);
  UiScreen* BuildLobbyScreen(const LightJSON::JSONPtr& lobbySetup);
  void AddRecapSetup(UiScreen* screen, const LightJSON::JSONPtr& setup);
};

}  // namespace kx
