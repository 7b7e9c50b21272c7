// The connection wizard's half of the app's screen builder: the help screens,
// popups and keypad that the connection manager shows. UiBuilder
// (app/ui_builder) inherits it, so its operations are UiBuilder's own; the
// connection manager, which sits below UiBuilder, reaches the one instance
// through Current().
//
// Every list-like page comes from one template, "wizard_page" (title,
// explanation, a column of "wizard_entry" buttons and "wizard_note" lines);
// the keypad is "wizard_keypad", the self-test's rows "wizard_check_row".
//
// Frame thread only. A built screen belongs to the caller, which hands it to
// a display layer.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "network/console/console_server.h"
#include "network/console/console_type.h"

namespace kx {

class Element;
class UiPopup;
class UiScreen;

struct PlatformItem {
  kx::ConsoleType Type = kx::ConsoleType::PS4;
  std::string ButtonTexture;
  std::string DropdownName;
};

struct GameItem {
  std::string ButtonVersionName;
  std::string DropdownName;
};

class WizardScreenBuilder {
 public:
  WizardScreenBuilder();
  virtual ~WizardScreenBuilder();
  static WizardScreenBuilder* Current();

  // In display order; the PC entry's name is localized when first asked.
  static const std::vector<PlatformItem>& PlatformList();
  static const std::map<int32_t, GameItem>& GameList();
  static const std::map<int32_t, std::string>& ScreensTexturesList();
  // The platforms of `version` (2019 for 0), in PlatformList order.
  static std::vector<PlatformItem> GetPlatformList(int32_t version);
  static const PlatformItem* FindPlatform(kx::ConsoleType type);
  // The store redirect link of the newer app.
  static std::string NewAppStoreLink();

  UiScreen* BuildSelectYourPlatformScreen();
  UiScreen* BuildSelectYourGameVersionScreen();
  UiScreen* BuildSelectYourConsoleScreen(const std::vector<ConsoleServer>& consoles);
  UiScreen* BuildPressAScreen(int32_t gameVersion, kx::ConsoleType consoleType);
  UiScreen* BuildSameNetworkScreen(kx::ConsoleType consoleType);
  UiScreen* BuildNetworkAboutScreen(kx::ConsoleType consoleType);
  UiScreen* BuildNintendoOnlineScreen(kx::ConsoleType consoleType);
  UiScreen* BuildFailScreen();
  // Checks, in plain words, why no console was found (the fail screen's
  // second button); `verdicts` non-empty shows those instead of running.
  UiScreen* BuildNetworkSelfTestScreen(const std::vector<int32_t>& verdicts = {});
  UiScreen* BuildWizardErrorScreen(const std::string& message);
  UiScreen* BuildWifiPopup();
  // With `confirmation`, the popup asks: yes gives true, no false.
  UiScreen* BuildErrorPopup(const std::string& message, std::function<void(bool)> confirmation = nullptr);
  UiScreen* BuildProfileScreen(const std::string& message, bool showConfirmButton);
  UiScreen* BuildPairingContent();
  UiScreen* BuildErrorPairing(int32_t gameVersion);

 protected:
  // A wizard page with its title and explanation and the wizard's close
  // action; `entries` receives the column the entries go into.
  static UiPopup* BuildWizardScreen(const std::string& name, const std::string& titleText,
                                    const std::string& explanationText, Element** entries);
  static Element* AddEntry(Element* entries, const std::string& label, const std::string& detail,
                           std::function<void()> action, const char* name = nullptr);
  // A picture of images/ConnectionWizard/ in the column ("wizard_picture").
  static void AddPicture(Element* entries, const std::string& pictureName);
  static void AddOtherContent(Element* entries, int32_t locId);
};

}  // namespace kx
