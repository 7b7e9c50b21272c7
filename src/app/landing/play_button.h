// The landing's Play button: it follows the connection manager's background
// discoveries (searching, no Wi-Fi, one console found, ready for the
// wizard), shows the found console by game and name, and on a tap connects
// to it, starts the connection flow, or the first time shows the controller
// tutorial.
//
// A component on the Play button, added by the landing builder; frame
// thread only. Each landing screen has its own, and the remembered console
// is forgotten at every new discovery.
#pragma once

#include <optional>

#include "network/console/console_server.h"
#include "platform/engine/component.h"
#include "platform/engine/weak_ref.h"

namespace kx::ui {
class Animator;
class Button;
class Text;
}  // namespace kx::ui

namespace kx {

class PlayButton : public Component {
 public:
  WeakRef<ui::Text> playText;
  WeakRef<ui::Text> discoveryText;
  WeakRef<ui::Animator> parentPlayAnimator;
  WeakRef<ui::Button> playButton;

  const std::optional<ConsoleServer>& consoleServer() const { return consoleServer_; }
  void OpenStart();

  void OnDiscoveryStarted();
  void OnDiscoveryFailedNoWifi();
  void OnDiscoveryFinished(const std::vector<ConsoleServer>& consoles);

 protected:
  void Awake() override;

 private:
  void SetState(int state, bool alphaIn, bool enabled);
  std::optional<ConsoleServer> consoleServer_;
};

// The landing screen's own behaviour: the settings button, the back key's
// exit question and the background discoveries at start, on resume and
// when the last popup closes.
class LandingScreen : public Component {
 public:
  void OpenSettings();
  void ShowAppExitConfirmPopup();
  void CloseCurrentScreen();

 protected:
  void Start() override;
  void OnApplicationPause(bool paused) override;
};

}  // namespace kx
