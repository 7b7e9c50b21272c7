// UiBuilder: the app's one screen builder. Its operations come from the
// builders of each subsystem, which it inherits (console screens, connection
// wizard, landing, settings), so every caller reaches them as
// UiBuilder::Instance->...; the screen manager reaches it through the two
// builder interfaces it installs on UiManager.
//
// A component of the start scene, created once with it: it makes itself
// Instance and installs itself on UiManager::Instance in Awake, and removes
// both in OnDestroy. Frame thread only. Screens it builds belong to the
// caller.
#pragma once

#include "app/landing/landing_screen_builder.h"
#include "app/settings/settings_screen_builder.h"
#include "connection/wizard/wizard_screen_builder.h"
#include "console_screens/console_screen_builder.h"
#include "platform/engine/component.h"
#include "ui/screen_builders.h"

namespace kx {

class UiBuilder final : public Component,
                        public IConsoleScreenBuilder,
                        public IAppScreenBuilder,
                        public ConsoleScreenBuilder,
                        public WizardScreenBuilder,
                        public LandingScreenBuilder,
                        public SettingsScreenBuilder {
 public:
  static inline UiBuilder* Instance = nullptr;

  // IConsoleScreenBuilder
  UiScreen* BuildGenericScreen(const LightJSON::JSONPtr& setup, bool isPopup) override {
    return ConsoleScreenBuilder::BuildGenericScreen(setup, isPopup);
  }
  void AddKX2019NavBar(UiScreen* screen, const LightJSON::JSONPtr& setup) override {
    ConsoleScreenBuilder::AddKX2019NavBar(screen, setup);
  }
  UiScreen* BuildSearchFieldPopup(bool isPassword) override {
    return ConsoleScreenBuilder::BuildSearchFieldPopup(isPassword);
  }

  // IAppScreenBuilder
  UiScreen* BuildLandingScreen() override { return LandingScreenBuilder::BuildLandingScreen(); }
  UiScreen* BuildSettingsScreen(bool fromGame) override { return SettingsScreenBuilder::BuildSettingsScreen(fromGame); }
  UiScreen* BuildControllerTutorialScreen() override {
    return LandingScreenBuilder::BuildControllerTutorialScreen();
  }

 protected:
  void Awake() override;
  void OnDestroy() override;
};

}  // namespace kx
