// The landing half of the app's screen builder: the landing screen, the
// controller tutorial and the permission blocker. UiBuilder (app/ui_builder)
// inherits it, so its operations are UiBuilder's own.
//
// Frame thread only. A built screen belongs to the caller.
#pragma once

namespace kx {

class UiScreen;

class LandingScreenBuilder {
 public:
  virtual ~LandingScreenBuilder() = default;

  UiScreen* BuildLandingScreen();
  UiScreen* BuildControllerTutorialScreen();
};

}  // namespace kx
