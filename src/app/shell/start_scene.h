// The scene the app loads at start: one persistent element per manager,
// each making itself the process-wide instance when it is created.
//
// Order of creation (each needs what comes before it):
//   1. LocalizationManager: every text shown or reported is looked up in the
//      phone's language, from the first frame on;
//   2. the resource Manager: shared pictures, and the cache folder cleaned
//      before any load;
//   3. OnlineEngine: configures the online SDK and makes the services
//      (session service, catalogues) that discovery and the screens use;
//   4. ConsoleNetworkManager: the console session;
//   5. AccelerometerHandler, on the session's element: it follows the
//      session's events from its Start;
//   6. ConsoleDiscoveringManager, given the session service as its
//      pairing-code resolver;
//   7. the interface managers, last, since they show the landing screen
//      and subscribe to everything above: AudioManager with its sound
//      containers, then UiManager on its canvas (AddInterfaceManagers in
//      start_scene.cpp is the one place they are added).
#pragma once

#include <functional>
#include <string>

#include "localization/localization_manager.h"
#include "network/discovery/console_discovering_manager.h"
#include "network/session/console_network_manager_settings.h"
#include "online/engine/online_engine.h"
#include "platform/engine/engine.h"

namespace kx {
class ConsoleNetworkManager;
class AccelerometerHandler;
class ConnectionManager;
class AudioManager;
class UiManager;
class UiBuilder;
namespace ResourceLoading {
class Manager;
}
}  // namespace kx

namespace kx::shell {

inline constexpr char kStartSceneName[] = "Start";

struct StartSceneSettings {
  LocalizationSources localization;
  OnlineEngineSettings online;
  ConsoleNetworkManagerSettings session;
  ConsoleDiscoveringManager::Options discovery;
  // Called once the scene is built (the shell hooks its own parts here).
  std::function<void(struct StartScene&)> onBuilt;
};

struct StartScene {
  LocalizationManager* localization = nullptr;
  ResourceLoading::Manager* resources = nullptr;
  OnlineEngine* online = nullptr;
  ConsoleNetworkManager* session = nullptr;
  AccelerometerHandler* motion = nullptr;
  ConsoleDiscoveringManager* discovery = nullptr;
  ConnectionManager* connection = nullptr;
  AudioManager* audio = nullptr;
  // Null until the interface layout is part of the assets.
  UiManager* ui = nullptr;
  UiBuilder* builder = nullptr;
};

// Makes the app's component types known to the layouts (screens, small
// components, scrollers, pools, sound containers). Once per process; BuildStartScene and the gallery call it.
void RegisterAppComponents();

// Creates the managers on `engine` now, in the order above.
StartScene BuildStartScene(Engine& engine, StartSceneSettings settings);

// Registers the start scene on `engine` and asks for it to be loaded (it is
// built at the end of the next frame).
void LoadStartScene(Engine& engine, StartSceneSettings settings);

}  // namespace kx::shell
