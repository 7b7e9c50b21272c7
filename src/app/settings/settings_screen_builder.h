// The settings half of the app's screen builder. UiBuilder (app/ui_builder)
// inherits it, so its operations are UiBuilder's own.
//
// Frame thread only. A built screen belongs to the caller.
#pragma once

namespace kx {

class UiScreen;

class SettingsScreenBuilder {
 public:
  virtual ~SettingsScreenBuilder() = default;

  UiScreen* BuildSettingsScreen(bool fromGame);
};

}  // namespace kx
