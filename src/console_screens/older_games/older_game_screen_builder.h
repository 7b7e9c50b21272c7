// The older games' screens of the console screen builder: the mirrored main
// carousel, the coach lobby and the result recaps. ConsoleScreenBuilder
// inherits it and calls the three entry points from BuildGenericScreen.
//
// Frame thread only. A built screen belongs to the caller.
#pragma once

#include <memory>

#include "json/json.h"

namespace kx {

class UiScreen;
struct CarouselModel;

class OlderGameScreenBuilder {
 public:
  virtual ~OlderGameScreenBuilder() = default;

  // The screen of a setup's "mainCarousel": its model, the carousel screen
  // and the console carousel controller attached to it.
  UiScreen* BuildMainCarouselScreen(const LightJSON::JSONPtr& setup);
  UiScreen* BuildLobbyScreen(const LightJSON::JSONPtr& lobbySetup);
  void AddRecapSetup(UiScreen* screen, const LightJSON::JSONPtr& setup);

  // The carousel screen of a model: the row scroller, the action scroller
  // when the model has visible actions, and the Carousel linked to them.
  UiScreen* BuildCarouselScreen(const std::shared_ptr<CarouselModel>& model);
};

}  // namespace kx
