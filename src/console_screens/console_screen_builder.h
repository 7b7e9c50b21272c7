// The console-facing half of the app's screen builder: turns one setup
// object of the game's interface messages into one phone screen. UiBuilder
// (app/ui_builder) inherits it, so its operations are UiBuilder's own. The
// older games' carousel, lobby and recaps come from OlderGameScreenBuilder.
//
// Newer games (above 2018) get a swipe pad with the in-game header, the
// navigation entry on the header's back button and grouped shortcuts under
// the pad, or the dance view; older ones the carousel, lobby or dance view
// with a navigation bar and a shortcut list.
//
// Frame thread only. Keeps no state between builds except the gesture
// capture rule of the last pad. A built screen belongs to the caller, which
// hands it to a display layer.
#pragma once

#include <string>

#include "console_screens/older_games/older_game_screen_builder.h"
#include "json/json.h"
#include "platform/engine/event.h"
#include "platform/ui/gestures/gesture_library.h"

namespace kx {

class UiScreen;
class SimpleButton;
class HeaderInGame;
class Element;

class ConsoleScreenBuilder : public OlderGameScreenBuilder {
 public:
  using JSONPtr = LightJSON::JSONPtr;

  // Default icons of the navigation entries and of the shortcuts.
  static constexpr char kLeftArrowIcon[] = "local://ConsoleConnection/left_arrow";
  static constexpr char kRightArrowIcon[] = "local://ConsoleConnection/right_arrow";

  virtual ~ConsoleScreenBuilder() = default;

  UiScreen* BuildGenericScreen(const JSONPtr& setup, bool isPopup);
  UiScreen* BuildInGameScreen(const JSONPtr& gameplaySetup) { return BuildInGameScreenBase(gameplaySetup); }
  UiScreen* BuildInGameScreenBase(const JSONPtr& gameplaySetup);
  UiScreen* BuildWaitingScreen(const JSONPtr& setup, bool blockTouches);
  UiScreen* BuildSearchFieldPopup(bool isPassword);

  HeaderInGame* AddInGameHeader(Element* parent, bool gameplaySetup, bool searchFieldView);
  void AddKX2019NavBar(UiScreen* screen, const JSONPtr& setupDataDescriptor);
  void AddNavigationBar(UiScreen* screen, const JSONPtr& setupDataDescriptor);
  void ButtonCommandHandling(SimpleButton* button, const JSONPtr& shortcutDescriptor);

  // The game version screens are built for while no console has connected
  // (0: none; the gallery's pages of newer games set it).
  void SetPreviewGameVersion(int32_t gameVersion) { previewGameVersion_ = gameVersion; }
  int32_t GameVersion() const;

  static ui::CaptureResult CaptureGestureHandlerPopup(Element* element);
  static ui::CaptureResult CaptureGestureHandlerNotPopup(Element* element);

 private:
  UiScreen* BuildSwipePanel(const JSONPtr& setup, bool isPopup);
  UiScreen* BuildOlderGameScreen(const JSONPtr& setup);
  void AddDancerCard(Element* parent, bool first);
  void ApplyShortcutGroups(UiScreen* screen, const JSONPtr& setup);

  bool IsNewerGame() const;

  int32_t previewGameVersion_ = 0;
};

}  // namespace kx
