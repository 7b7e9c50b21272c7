// The console-facing half of the app's screen builder: turns one setup
// object of the game's interface messages into one phone screen. UiBuilder
// (app/ui_builder) inherits it, so its operations are UiBuilder's own. The
// older games' carousel, lobby and recaps come from OlderGameScreenBuilder.
//
// Frame thread only. A built screen belongs to the caller, which hands it to
// a display layer.
#pragma once

#include "console_screens/older_games/older_game_screen_builder.h"
#include "json/json.h"

namespace kx {

class UiScreen;

class ConsoleScreenBuilder : public OlderGameScreenBuilder {
 public:
  virtual ~ConsoleScreenBuilder() = default;

  UiScreen* BuildGenericScreen(const LightJSON::JSONPtr& setup, bool isPopup);
  void AddKX2019NavBar(UiScreen* screen, const LightJSON::JSONPtr& setup);
  UiScreen* BuildSearchFieldPopup(bool isPassword);
};

}  // namespace kx
