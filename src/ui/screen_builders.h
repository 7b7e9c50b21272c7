// What the screen manager asks of the builders of the screens it shows. The
// builders live above this library (console screens, wizard, landing,
// settings), so the manager knows them only through these interfaces; each
// builder installs itself with UiManager::SetConsoleScreenBuilder /
// SetAppScreenBuilder when it is created and removes itself when it goes.
// Until then TemplateScreenBuilder makes the plain screens of the templates
// named below.
//
// Every builder returns a new screen that the caller hands to a layer (or
// null when it has nothing to show).
#pragma once

#include "json/json.h"

namespace kx {

class UiScreen;

class IConsoleScreenBuilder {
 public:
  virtual ~IConsoleScreenBuilder() = default;
  // The screen of one setup object of an interface message.
  virtual UiScreen* BuildGenericScreen(const LightJSON::JSONPtr& setup, bool isPopup) = 0;
  // Re-applies a shortcut/navigation message to a screen.
  virtual void AddKX2019NavBar(UiScreen* screen, const LightJSON::JSONPtr& setup) = 0;
  // The keyboard popup for a keyboard request.
  virtual UiScreen* BuildSearchFieldPopup(bool isPassword) = 0;
};

class IAppScreenBuilder {
 public:
  virtual ~IAppScreenBuilder() = default;
  virtual UiScreen* BuildLandingScreen() = 0;
  virtual UiScreen* BuildSettingsScreen(bool fromGame) = 0;
  virtual UiScreen* BuildControllerTutorialScreen() = 0;
};

// Plain screens from templates: "screen_landing", "screen_settings",
// "screen_controller_tutorial", "screen_waiting" (the two waiting setups,
// with their displayText in the element "Message"), "screen_empty" (any
// other console setup of a known class) and "popup_keyboard".
class TemplateScreenBuilder : public IConsoleScreenBuilder, public IAppScreenBuilder {
 public:
  UiScreen* BuildGenericScreen(const LightJSON::JSONPtr& setup, bool isPopup) override;
  void AddKX2019NavBar(UiScreen* screen, const LightJSON::JSONPtr& setup) override;
  UiScreen* BuildSearchFieldPopup(bool isPassword) override;
  UiScreen* BuildLandingScreen() override;
  UiScreen* BuildSettingsScreen(bool fromGame) override;
  UiScreen* BuildControllerTutorialScreen() override;

  // A new root copy of `templateName` and its screen (null after a log line
  // when the template is missing or has no UiScreen on its root).
  static UiScreen* Instantiate(const char* templateName);
};

}  // namespace kx
