/*
 * Puts the app's managers into the engine as persistent elements, wires them together and returns
 * pointers to them in a StartScene. LoadStartScene registers a scene whose factory is
 * BuildStartScene; that moves each part of the settings into the manager it belongs to, installs
 * the hooks that lead to the statistics and the screens, and then adds the interface. Component
 * types have to be registered before a layout is instantiated, which AddInterfaceManagers sees to.
 * The interface layouts are optional, so a scene can be built without them.
 */
#include "app/shell/start_scene.h"

#include <memory>
#include <mutex>
#include <utility>

#include "app/audio/audio_components.h"
#include "app/audio/audio_manager.h"
#include "app/pool/object_pooler.h"
#include "app/settings/debug_online_server.h"
#include "app/settings/settings_hooks.h"
#include "app/settings/settings_screen_builder.h"
#include "app/statistics/statistics.h"
#include "app/ui_builder/ui_builder.h"
#include "connection/connection_manager.h"
#include "media/media_components.h"
#include "media/video/video_widget.h"
#include "network/motion/accelerometer_handler.h"
#include "network/session/console_network_manager.h"
#include "notifications/main_thread_dispatcher.h"
#include "notifications/notification_manager.h"
#include "notifications/notification_statistics_hooks.h"
#include "online/services/online_services.h"
#include "online/services/session_pairing_code_resolver.h"
#include "platform/ui/layout/canvas.h"
#include "platform/ui/templates/component_registry.h"
#include "platform/ui/templates/template_library.h"
#include "resources/loading/manager.h"
#include "ui/components/interface_components.h"
#include "ui/register_ui_components.h"
#include "ui/scroller/scroller.h"
#include "ui/ui_manager.h"

namespace kx::shell {
namespace {

constexpr char kSoundContainersTemplate[] = "audio_containers";
constexpr char kFullscreenVideoTemplate[] = "media_fullscreen_video";

// Marks the element to survive scene loads, so the manager put on it is not lost when another
// scene replaces the start scene.
Element* PersistentElement(Engine& engine, const char* name) {
  Element* element = engine.CreateElement(name);
  element->DontDestroyOnLoad();
  return element;
}

// The interface managers, the one place where they join the scene: the
// screen manager on its canvas (its layers come from the "ui_root" layout)
// and the audio manager with the sound containers it plays from, then the
// screen builder, which installs itself on the screen manager.
void AddInterfaceManagers(Engine& engine, StartScene& scene) {
  // Has to come before the first Instantiate below: the layouts refer to component types that the
  // registry must already know.
  RegisterAppComponents();
  ui::TemplateLibrary& library = ui::TemplateLibrary::Default();

  Element* audio = PersistentElement(engine, "AudioManager");
  scene.audio = audio->AddComponent<AudioManager>();
  // A missing template is skipped here and below, so the managers are still created when the
  // library has no layouts.
  if (library.Has(kSoundContainersTemplate)) library.Instantiate(kSoundContainersTemplate, audio);

  ui::Canvas* canvas = ui::CreateCanvas("Canvas");
  canvas->element()->DontDestroyOnLoad();
  // A default-constructed UiManagerSettings supplies the name of the layout to look for. Without
  // that layout scene.ui stays null, while the builder on the next line is created all the same.
  if (library.Has(UiManagerSettings{}.layoutTemplate)) scene.ui = UiManager::Create(canvas->element());
  scene.builder = PersistentElement(engine, "UiBuilder")->AddComponent<UiBuilder>();
  // Fullscreen videos sit above every layer and take the back key first.
  if (library.Has(kFullscreenVideoTemplate)) library.Instantiate(kFullscreenVideoTemplate, canvas->element());
  UiManager::BackKeyFirst = [] { return VideoWidget::HandleBackButton(); };
}

// The settings and the push registration reach the wizard, the connection
// manager and the usage statistics through these.
void InstallSettingsAndPushHooks() {
  // Instance is looked up at each call, not when the hook is installed. BuildStartScene installs
  // these hooks before AddInterfaceManagers creates the builder, and a call made without a builder
  // gets null.
  SettingsHooks::BuildWifiPopup = [] { return UiBuilder::Instance ? UiBuilder::Instance->BuildWifiPopup() : nullptr; };
  SettingsHooks::ShowPairingCodeScreen = [] {
    if (ConnectionManager::Instance) ConnectionManager::Instance->ShowPairingCodeScreen();
  };
  SettingsHooks::LaunchWizardSession = [](const std::string& origin) { Statistics::LaunchWizardSession(origin); };
  SettingsHooks::NewWizardScreen = [](const std::string& name) { Statistics::NewWizardScreen(name); };
  NotificationStatisticsHooks::PushNotificationLaunch = [](const std::string& id, const std::string& payload) {
    Statistics::PushNotificationLaunch(id, payload);
  };
}

}  // namespace

void RegisterAppComponents() {
  static std::once_flag once;
  // Besides running the block once, call_once makes a second caller wait until the first has
  // finished, so nobody goes on with a half-filled registry.
  std::call_once(once, [] {
    ui::ComponentRegistry& registry = ui::TemplateLibrary::Default().registry();
    RegisterUiScreenComponentsOnce(registry);
    RegisterInterfaceComponents(registry);
    ui::RegisterScrollerComponents(registry);
    RegisterPoolComponents(registry);
    RegisterAudioComponents(registry);
    RegisterSettingsComponents(registry);
    RegisterMediaComponents(registry);
  });
}

StartScene BuildStartScene(Engine& engine, StartSceneSettings settings) {
  StartScene scene;
  scene.localization =
      PersistentElement(engine, "LocalizationManager")->AddComponent<LocalizationManager>(std::move(settings.localization));
  scene.resources = PersistentElement(engine, "ResourceManager")->AddComponent<ResourceLoading::Manager>();

  RegisterOnlineServices();
  // Reads the environment out of settings.online, so it has to stay ahead of the next statement,
  // which moves that member away.
  ApplyDebugOnlineServer(settings.online.riloEnvironment);
  scene.online = PersistentElement(engine, "OnlineEngine")->AddComponent<OnlineEngine>(std::move(settings.online));

  Element* sessionElement = PersistentElement(engine, "ConsoleNetworkManager");
  scene.session = sessionElement->AddComponent<ConsoleNetworkManager>(std::move(settings.session));
  scene.motion = sessionElement->AddComponent<AccelerometerHandler>();

  // A resolver given by the caller is kept, and the session service is the default. It must be set
  // before settings.discovery is moved into the manager below.
  if (!settings.discovery.pairingCodeResolver) {
    settings.discovery.pairingCodeResolver = std::make_shared<SessionPairingCodeResolver>();
  }
  Element* connectionElement = PersistentElement(engine, "ConnectionManager");
  scene.discovery = connectionElement->AddComponent<ConsoleDiscoveringManager>(std::move(settings.discovery));
  scene.connection = connectionElement->AddComponent<ConnectionManager>();
  // Both sets of hooks are in place before the interface and the NotificationManager are added, so
  // a screen or a notification launch reported while those start up already reaches Statistics.
  Statistics::InstallHooks();
  InstallSettingsAndPushHooks();

  AddInterfaceManagers(engine, scene);
  MainThreadDispatcher::EnsureCreated(engine);
  PersistentElement(engine, "NotificationManager")->AddComponent<NotificationManager>();
  // The callback gets this local object: it may change what is returned, but it should keep the
  // manager pointers and not the address of the StartScene. Under LoadStartScene the returned
  // value is discarded, which leaves this callback as the way to get at the managers.
  if (settings.onBuilt) settings.onBuilt(scene);
  return scene;
}

void LoadStartScene(Engine& engine, StartSceneSettings settings) {
  // Held through a shared pointer so that copying the lambda copies a pointer and not the
  // settings; they are moved out when the scene is built.
  auto shared = std::make_shared<StartSceneSettings>(std::move(settings));
  engine.RegisterScene(kStartSceneName, [shared](Engine& e) { BuildStartScene(e, std::move(*shared)); });
  engine.LoadScene(kStartSceneName);
}

}  // namespace kx::shell
