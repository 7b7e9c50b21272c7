// The gallery's pages of the connection wizard: every help screen, the
// popups, the keypad and the network self-test, built by UiBuilder from
// sample values and shown on the application popup layer as the
// connection manager would.
//
//   {"show": "wizard", "args": {"screen": "pressA", "gameVersion": 2022, "platform": "PS4"}}
//
// Frame thread only.
#pragma once

#include "json/json.h"

namespace kx {
class UiManager;
}

namespace kx::shell {

// False when args name no known screen.
bool ShowWizardPage(UiManager& ui, const LightJSON::JSONPtr& args);

}  // namespace kx::shell
