// The connection wizard's half of the app's screen builder: the help screens,
// popups and keypad that the connection manager shows. UiBuilder
// (app/ui_builder) inherits it, so its operations are UiBuilder's own.
//
// Frame thread only. A built screen belongs to the caller, which hands it to
// a display layer.
#pragma once

namespace kx {

class WizardScreenBuilder {
 public:
  virtual ~WizardScreenBuilder() = default;
};

}  // namespace kx
