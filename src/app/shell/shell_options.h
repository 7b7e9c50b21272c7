// What the app was asked to do at start: the backend, an optional direct
// connection or discovery round, where motion comes from, what is printed
// and written, and the desktop window. Every member holds the product's
// default until the command line changes it; tests set them directly.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/device/network_reachability.h"
#include "platform/ui/desktop/desktop_host.h"

namespace kx::shell {

enum class MotionSource : int32_t {
  // Whatever accelerometer the host installs (the synthetic dancer on the
  // desktop, a game controller's sensor when asked for).
  Default = 0,
  Synthetic = 1,
  Replay = 2,
};

struct ShellOptions {
  // The headless screen instead of the desktop window.
  bool headless = false;

  // A console given by hand: its pairing URL ("http://" or "https://", host
  // and port), its protocol string, punch mode, and a PEM file whose key is
  // pinned.
  std::optional<std::string> connectUrl;
  std::string protocol;
  bool punch = false;
  std::optional<std::string> pinCertFile;

  // One discovery round at start, with an optional pairing code; the first
  // console found is connected to with connectFirst.
  bool discover = false;
  std::optional<std::string> pairingCode;
  bool connectFirst = false;
  // The product's local-network defaults (broadcast, all addresses) instead
  // of this machine alone.
  bool lan = false;
  // The UDP ports of discovery: where consoles listen, and the phone's own.
  uint16_t discoveryPort = 6000;
  uint16_t discoveryLocalPort = 7000;
  // How long one round (the landing's, the wizard's, --discover) listens.
  double discoveryRoundSeconds = 5.0;

  // The phone's network as the app sees it; none: the host's own (the
  // desktop's local network).
  std::optional<platform::NetworkReachability> network;
  // External addresses are opened in the system browser, not only reported.
  bool openLinks = false;

  // The controller service's base URL handed out by the online SDK; none:
  // the desktop default (the local service emulator).
  std::optional<std::string> serviceUrl;
  // The launch notification (its JSON) the desktop push stand-in reports.
  std::optional<std::string> openedByNotification;

  MotionSource motion = MotionSource::Default;
  std::string replayFile;

  // Headless: the real clock even when no socket is opened (for threads
  // that run by the wall clock, such as a background discovery).
  bool realTime = false;

  // One JSON line on stdout per session event.
  bool events = false;
  // Seconds after which the run ends; none: it ends by itself (below).
  std::optional<double> forSeconds;

  // Locale name or language code that replaces the system's.
  std::optional<std::string> language;

  // Headless: the player's script to play (player_script.h); the run ends
  // with it.
  std::optional<std::string> scriptFile;

  // Headless: a PNG of every screen of the gallery's samples into this
  // folder, then exit; with galleryAllLanguages, a folder per language.
  std::optional<std::string> galleryDir;
  bool galleryAllLanguages = false;
  // Headless: a PNG of the phone's screen after that many seconds.
  std::optional<std::string> screenshotFile;
  double screenshotAfterSeconds = 0;

  // The window (scale, notch, density, controller accelerometer).
  ui::DesktopHostSettings desktop;

  // Seconds the app waits, when quitting, for a live session to close.
  double quitCloseWaitSeconds = 3.0;

  // A session was asked for: its outcome decides the exit status.
  bool WantsSession() const { return connectUrl.has_value() || (discover && connectFirst); }
  // Sockets are opened (a session, a discovery round, the named service):
  // the headless run follows the real clock.
  bool UsesNetwork() const { return connectUrl.has_value() || discover || serviceUrl.has_value(); }
};

}  // namespace kx::shell
