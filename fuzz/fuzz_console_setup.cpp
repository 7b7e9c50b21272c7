// links: kx_console_screens
// Arbitrary bytes as a setup object of the game's interface messages: the
// console screen builder makes its screen for an older game and for a newer
// one, re-applies the same object as a shortcut/navigation message, and the
// frames after it run (buttons, pads, sliders, profile displays).
#include <cstddef>
#include <cstdint>
#include <string>

#include "console_screens/console_screen_builder.h"
#include "console_screens/console_screen_components.h"
#include "json/json.h"
#include "platform/engine/element.h"
#include "platform/engine/engine.h"
#include "platform/engine/headless_driver.h"
#include "platform/log/log.h"
#include "platform/ui/input/headless_input.h"
#include "platform/ui/layout/canvas.h"
#include "platform/ui/render/screen.h"
#include "platform/ui/templates/template_library.h"
#include "ui/ui_screen.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool once = [] {
    kx::log::SetStderrLevel(kx::log::Level::Error);
    kx::ui::ScreenMetrics metrics;
    metrics.width = 1080;
    metrics.height = 2340;
    kx::ui::Screen::SetMetrics(metrics);
    kx::RegisterConsoleScreenComponentsOnce(kx::ui::TemplateLibrary::Default().registry());
    return true;
  }();
  (void)once;
  LightJSON::JSONPtr setup = LightJSON::JSON::TryParse(std::string(reinterpret_cast<const char*>(data), size));
  if (!setup) return 0;
  kx::Engine engine;
  kx::HeadlessDriver driver(engine);
  kx::ui::HeadlessInput input(driver);
  kx::ui::Canvas* canvas = kx::ui::CreateCanvas("Canvas");
  kx::ConsoleScreenBuilder builder;
  for (int32_t version : {2017, 2022}) {
    builder.SetPreviewGameVersion(version);
    for (bool isPopup : {false, true}) {
      kx::UiScreen* screen = builder.BuildGenericScreen(setup, isPopup);
      if (!screen) continue;
      screen->element()->SetParent(canvas->element());
      builder.AddKX2019NavBar(screen, setup);
      driver.Step();
      driver.Step();
      kx::Element::Destroy(screen->element());
      driver.Step();
    }
  }
  return 0;
}
