// A fresh engine with a canvas, a console session, preferences in a
// temporary folder and a screen manager made from the app's layout, with
// every command it sends and every sound it plays recorded.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "json/json.h"
#include "network/session/console_network_manager.h"
#include "platform/engine/engine.h"
#include "platform/engine/headless_driver.h"
#include "platform/log/log.h"
#include "platform/storage/app_folders.h"
#include "platform/storage/player_prefs.h"
#include "platform/ui/input/back_key.h"
#include "platform/ui/ui.h"
#include "testing/temp_dir.h"
#include "ui/components/interface_components.h"
#include "ui/console_screen_parts.h"
#include "ui/generic_popup.h"
#include "ui/popup_manager.h"
#include "ui/register_ui_components.h"
#include "ui/screen_builders.h"
#include "ui/transition_manager.h"
#include "ui/ui_layer.h"
#include "ui/ui_manager.h"
#include "ui/ui_screen.h"
#include "ui/ui_sounds.h"

namespace kx::testing {

// A carousel part of a console screen, recording what the manager told it.
class FakeCarousel : public Component, public IConsoleFocusTarget, public ICarouselView {
 public:
  void OnConsoleFocusMessage(int32_t row, int32_t item, int32_t action) override {
    focus.push_back({row, item, action});
  }
  void SetCarouselEnabled(bool enabled) override { enabledCalls.push_back(enabled); }
  std::vector<std::vector<int32_t>> focus;
  std::vector<bool> enabledCalls;
};

// The keyboard popup's part that closes the touch keyboard.
class FakeKeyboard : public Component, public IKeyboardPopup {
 public:
  void HideKeyboard() override { ++hidden; }
  int hidden = 0;
};

// Builds empty screens carrying a FakeCarousel, named after the setup's
// "name" member; the unknown class "Nope" gives none.
class FakeConsoleBuilder : public IConsoleScreenBuilder {
 public:
  UiScreen* BuildGenericScreen(const LightJSON::JSONPtr& setup, bool isPopup) override {
    builds.push_back({setup ? setup->GetFieldAsString("name") : "", isPopup});
    if (setup && setup->GetFieldAsString("__class") == "Nope") return nullptr;
    UiScreen* screen = TemplateScreenBuilder::Instantiate("screen_empty");
    screen->Name = setup ? setup->GetFieldAsString("name") : "";
    screen->element()->AddComponent<FakeCarousel>();
    return screen;
  }
  void AddKX2019NavBar(UiScreen* screen, const LightJSON::JSONPtr&) override { navBars.push_back(screen); }
  // A popup tagged as the keyboard popup, with a FakeKeyboard.
  UiScreen* BuildSearchFieldPopup(bool isPassword) override {
    keyboards.push_back(isPassword);
    UiScreen* screen = TemplateScreenBuilder::Instantiate("screen_empty");
    screen->Name = "Keyboard";
    screen->element()->SetTag("SearchFieldPopup");
    screen->element()->AddComponent<FakeKeyboard>();
    return screen;
  }
  struct Build {
    std::string name;
    bool isPopup;
  };
  std::vector<Build> builds;
  std::vector<UiScreen*> navBars;
  std::vector<bool> keyboards;
};

class UiManagerTest : public ::testing::Test {
 protected:
  // The manager is made by the test (after it set the screen up) with Make().
  UiManagerTest() {
    platform::AppFolders::SetPersistentDataPath(prefsDir.path());
    platform::PlayerPrefs::ResetInstance();
    ui::ScreenMetrics metrics;
    metrics.width = 1080;
    metrics.height = 2340;
    ui::Screen::SetMetrics(metrics);
    canvas = ui::CreateCanvas("Canvas");
    session = engine.CreateElement("Session")->AddComponent<ConsoleNetworkManager>();
    sounds = UiSounds::OnPlayed().Subscribe([this](int32_t id) { played.push_back(id); });
    // Layouts a test adds from text are read at once, so the screen types must
    // be known before, as the app's start scene makes sure.
    ui::ComponentRegistry& registry = ui::TemplateLibrary::Default().registry();
    RegisterUiScreenComponentsOnce(registry);
    // The app's screens take their texts from the string table.
    if (!registry.Find("LocalizedText")) RegisterInterfaceComponents(registry);
  }
  ~UiManagerTest() override {
    platform::PlayerPrefs::ResetInstance();
    platform::AppFolders::Reset();
  }

  // Makes the manager and runs its first frame (the landing is shown).
  UiManager* Make() {
    UiManagerSettings settings;
    settings.commandSink = [this](const LightJSON::JSONPtr& c) { sent.push_back(LightJSON::JSON::Stringify(c)); };
    manager = UiManager::Create(canvas->element(), std::move(settings));
    EXPECT_NE(manager, nullptr);
    driver.Step();
    return manager;
  }

  void Frames(int count) {
    for (int i = 0; i < count; ++i) driver.Step();
  }
  void Seconds(double seconds) { driver.StepSeconds(seconds); }
  // Steps until `done` holds, at most `seconds` of virtual time.
  bool Until(const std::function<bool()>& done, double seconds = 3) {
    const int frames = static_cast<int>(seconds * 60) + 1;
    for (int i = 0; i < frames; ++i) {
      if (done()) return true;
      driver.Step();
    }
    return done();
  }

  PopupManager* Popups(UiLayer* layer) { return layer->element()->GetComponent<PopupManager>(); }
  PopupManager* AppPopups() { return Popups(manager->appPopupLayer()); }
  GenericPopup* Frame() { return AppPopups()->genericPopup.Get(); }
  ui::Animator* Fade(UiLayer* layer) { return Popups(layer)->fadeController(); }

  // A plain screen from code, with a back button that counts its clicks.
  UiScreen* PlainScreen(const std::string& name, int* backClicks = nullptr, bool popup = false) {
    Element* e = ui::CreateUiElement(nullptr, name);
    ui::RectOf(e)->Stretch();
    UiScreen* screen = popup ? e->AddComponent<UiPopup>() : e->AddComponent<UiScreen>();
    screen->Name = name;
    if (backClicks) {
      auto* button = ui::CreateUiElement(e, "Back")->AddComponent<ui::Button>();
      button->OnClick.Subscribe(screen, [backClicks] { ++*backClicks; });
      screen->RegisterBackButton(button);
    }
    return screen;
  }
  // A stackable popup from the app's template.
  UiPopup* StackedPopup(const std::string& name) {
    auto* popup = dynamic_cast<UiPopup*>(TemplateScreenBuilder::Instantiate("popup_message"));
    EXPECT_NE(popup, nullptr);
    popup->Name = name;
    return popup;
  }

  static LightJSON::JSONPtr Json(const std::string& text) { return LightJSON::JSON::Parse(text); }

  kx::testing::TempDir prefsDir;
  Engine engine;
  HeadlessDriver driver{engine};
  ui::Canvas* canvas = nullptr;
  ConsoleNetworkManager* session = nullptr;
  UiManager* manager = nullptr;
  std::vector<std::string> sent;
  std::vector<int32_t> played;
  Subscription sounds;
  log::LogCapture logs;
};

}  // namespace kx::testing
