// What the settings reach in subsystems that stand above them (the
// connection wizard, the connection manager, the usage statistics). Each
// owner installs its handler when it starts; until then the settings log
// that the step is unavailable and go on. Frame thread only.
#pragma once

#include <functional>
#include <string>

namespace kx {
class UiScreen;
}

namespace kx::SettingsHooks {

// The wizard's Wi-Fi popup, built and handed to the caller (null: none).
inline std::function<UiScreen*()> BuildWifiPopup;
// The connection manager's pairing-code entry.
inline std::function<void()> ShowPairingCodeScreen;
// Usage statistics: a wizard session started from `origin`, and a wizard
// screen shown.
inline std::function<void(const std::string& origin)> LaunchWizardSession;
inline std::function<void(const std::string& screenName)> NewWizardScreen;

}  // namespace kx::SettingsHooks
