// Facts about the running app and the device, with settable values so that
// the platform layer (or a test) can fill them in. One set per engine,
// reached through Application::Current().
#pragma once

#include <string>

namespace kx {

struct ScreenOrientations {
  bool portrait = true;
  bool portraitUpsideDown = false;
  bool landscapeLeft = false;
  bool landscapeRight = false;
};

struct Application {
  // From the build (kx::build::KX_DEBUG_BUILD, kx::build::KX_APP_VERSION).
  bool isDebugBuild;
  std::string version;
  std::string deviceModel = "desktop";
  std::string operatingSystem;  // filled from the host at start
  std::string platform = "desktop";  // "android" on phones
  // Keep the screen on while the app runs.
  bool neverSleep = false;
  ScreenOrientations allowedOrientations;

  Application();

  // The current engine's set; without an engine a process-wide fallback.
  static Application& Current();
};

}  // namespace kx
