// The console screens as the app runs them: a headless engine on a virtual
// clock with a phone-sized screen and a scripted finger and keyboard, the
// real console session connected over loopback to an in-process console
// emulator playing a scenario, the screen manager from the app's layout and
// the console screen builder installed on it. Commands reach the emulator,
// whose recorder lists them in order.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console_emulator/emulator.h"
#include "console_emulator/scenario.h"
#include "console_screens/buttons/shortcut_model.h"
#include "console_screens/console_screen_builder.h"
#include "console_screens/console_screen_components.h"
#include "json/json.h"
#include "network/session/console_network_manager.h"
#include "platform/engine/element.h"
#include "platform/engine/engine.h"
#include "platform/engine/headless_driver.h"
#include "platform/log/log.h"
#include "platform/storage/app_folders.h"
#include "platform/storage/player_prefs.h"
#include "platform/ui/input/headless_input.h"
#include "platform/ui/layout/rect_transform.h"
#include "platform/ui/render/screen.h"
#include "platform/ui/templates/template_library.h"
#include "platform/ui/ui.h"
#include "testing/temp_dir.h"
#include "ui/ui_manager.h"
#include "ui/ui_screen.h"
#include "ui/ui_sounds.h"

namespace kx::testing {

// The builder as UiBuilder installs it, without the app's other builders.
class ConsoleBuilderUnderTest : public IConsoleScreenBuilder, public ConsoleScreenBuilder {
 public:
  UiScreen* BuildGenericScreen(const LightJSON::JSONPtr& setup, bool isPopup) override {
    return ConsoleScreenBuilder::BuildGenericScreen(setup, isPopup);
  }
  void AddKX2019NavBar(UiScreen* screen, const LightJSON::JSONPtr& setup) override {
    ConsoleScreenBuilder::AddKX2019NavBar(screen, setup);
  }
  UiScreen* BuildSearchFieldPopup(bool isPassword) override {
    return ConsoleScreenBuilder::BuildSearchFieldPopup(isPassword);
  }
};

class ConsoleScreensTest : public ::testing::Test {
 protected:
  // `tune` adjusts the session's settings before it is made.
  explicit ConsoleScreensTest(const std::function<void(ConsoleNetworkManager::Settings&)>& tune = nullptr) {
    platform::AppFolders::SetPersistentDataPath(prefsDir.path());
    platform::PlayerPrefs::ResetInstance();
    ui::ScreenMetrics metrics;
    metrics.width = 1080;
    metrics.height = 2340;
    ui::Screen::SetMetrics(metrics);
    RegisterConsoleScreenComponentsOnce(ui::TemplateLibrary::Default().registry());
    ShortcutModel::enabled = true;
    canvas = ui::CreateCanvas("Canvas");
    ConsoleNetworkManager::Settings settings;
    // Frames run faster than real time here: the limits must not depend on it.
    settings.connectionTimeoutSeconds = 100000;
    settings.connection.punchListenAddress = "127.0.0.1";
    if (tune) tune(settings);
    session = engine.CreateElement("Session")->AddComponent<ConsoleNetworkManager>(std::move(settings));
    sounds = UiSounds::OnPlayed().Subscribe([this](int32_t id) { played.push_back(id); });
  }
  ~ConsoleScreensTest() override {
    if (manager) manager->SetConsoleScreenBuilder(nullptr);
    sounds.Reset();
    for (Element* root : engine.roots()) Element::Destroy(root);
    driver.Step();
    if (emulator) emulator->Stop();
    ShortcutModel::enabled = true;
    platform::PlayerPrefs::ResetInstance();
    platform::AppFolders::Reset();
  }

  // The screen manager with the builder; its first frame shows the landing.
  void MakeManager() {
    manager = UiManager::Create(canvas->element());
    ASSERT_NE(manager, nullptr);
    manager->SetConsoleScreenBuilder(&builder);
    // The connection flow clears the game popup layer when the game closes
    // its popup; it is not part of these tests, so this stands in for it.
    session->OnPopupShouldDisappear.Subscribe(manager, [this] { manager->DisplayGamePopupScreen(nullptr); });
    // The game's shortcut switch, as the connection manager follows it.
    session->OnShortcutSetup.Subscribe(manager, [](bool isEnabled) { ShortcutModel::enabled = isEnabled; });
    driver.Step();
  }

  // Starts the emulator on `scenarioJson` (a bundled file name when it ends
  // in ".json" and has no brace) and connects the session to it.
  void Connect(const std::string& scenario) {
    if (!manager) MakeManager();
    namespace ce = console_emulator;
    std::string error;
    std::optional<ce::Scenario> parsed =
        scenario.find('{') == std::string::npos
            ? ce::LoadScenario(std::string(KX_SOURCE_DIR) + "/tools/console-emulator/scenarios/" + scenario, &error)
            : ce::ParseScenario(scenario, &error);
    ASSERT_TRUE(parsed) << "scenario: " << error;
    ce::EmulatorConfig config;
    config.port = 0;
    config.discovery = false;
    config.discoveryPort = 0;
    config.closeTimeoutSeconds = 1;
    if (parsed->console) {
      ASSERT_TRUE(ce::ApplyConsoleBlock(*parsed, {}, &config.identity, &error)) << error;
    }
    emulator = std::make_unique<ce::ConsoleEmulator>(std::move(config), std::move(*parsed));
    ASSERT_TRUE(emulator->Start(&error)) << error;
    ConsoleServer console;
    console.Protocol = emulator->config().EffectiveProtocol();
    console.PairingUrl = "http://127.0.0.1:" + std::to_string(emulator->Port());
    session->Connect(console);
    ASSERT_TRUE(Until([this] { return session->connectionState() == ConnectionState::Connected; }));
  }

  bool Until(const std::function<bool()>& done, double realSeconds = 20) { return driver.RunUntil(done, realSeconds); }
  void Frames(int count) {
    for (int i = 0; i < count; ++i) driver.Step();
  }

  // The commands the emulator received, compact, in order.
  std::vector<std::string> Commands() const {
    auto summary = emulator->Summary();
    return summary.phones.empty() ? std::vector<std::string>{} : summary.phones.front().commands;
  }
  bool UntilCommands(size_t count) {
    return Until([&] { return Commands().size() >= count; });
  }
  // The classes of those commands ("root"."__class").
  std::vector<std::string> CommandClasses() const {
    std::vector<std::string> classes;
    for (const std::string& c : Commands()) {
      LightJSON::JSONPtr json = LightJSON::JSON::TryParse(c);
      LightJSON::JSONPtr root = json && json->IsObject() ? json->GetFieldAsObject("root") : nullptr;
      classes.push_back(root && root->IsObject() ? root->GetFieldAsString("__class") : c);
    }
    return classes;
  }

  UiScreen* Current() const { return manager ? manager->CurrentUiScreen() : nullptr; }
  Element* Find(const std::string& name) const {
    UiScreen* screen = Current();
    return screen ? screen->element()->FindDeep(name) : nullptr;
  }
  // The centre of an element in screen pixels (y-up).
  static ui::Vector2 CentreOf(Element* element) {
    ui::RectTransform* rect = ui::RectOf(element);
    const ui::Rect r = rect->rect();
    return rect->LocalToScreen({r.x + r.width / 2, r.y + r.height / 2});
  }
  void TapOn(Element* element) {
    ui::Vector2 c = CentreOf(element);
    input.finger.Tap(c.x, c.y);
  }

  static LightJSON::JSONPtr Json(const std::string& text) { return LightJSON::JSON::Parse(text); }

  kx::testing::TempDir prefsDir;
  Engine engine;
  HeadlessDriver driver{engine};
  ui::HeadlessInput input{driver};
  ui::Canvas* canvas = nullptr;
  ConsoleNetworkManager* session = nullptr;
  UiManager* manager = nullptr;
  ConsoleBuilderUnderTest builder;
  std::unique_ptr<console_emulator::ConsoleEmulator> emulator;
  std::vector<int32_t> played;
  Subscription sounds;
  log::LogCapture logs;
};

}  // namespace kx::testing
