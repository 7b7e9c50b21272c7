// links: kx_console_screens kx_ui_components kx_app_pool
// Arbitrary bytes as an older game's setup object: the text is parsed and,
// when it reads, given to the carousel, lobby and recap builders as the
// game's interface message would be; the screens are put on a headless
// phone, the game's focus is applied from the input's numbers and a few
// frames run, with the commands the screens send kept and dropped.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console_screens/older_games/carousel/console_carousel_controller.h"
#include "console_screens/older_games/console_commands.h"
#include "console_screens/older_games/lobby/coach_screen_controller.h"
#include "console_screens/older_games/older_game_components.h"
#include "console_screens/older_games/older_game_screen_builder.h"
#include "json/json.h"
#include "network/protocol/json_read.h"
#include "platform/engine/element.h"
#include "platform/engine/engine.h"
#include "platform/engine/headless_driver.h"
#include "platform/log/log.h"
#include "platform/ui/layout/canvas.h"
#include "platform/ui/render/headless_screen.h"
#include "platform/ui/templates/template_library.h"
#include "ui/components/interface_components.h"
#include "ui/register_ui_components.h"
#include "ui/scroller/scroller.h"
#include "app/pool/object_pooler.h"
#include "ui/screen_builders.h"
#include "ui/ui_screen.h"

namespace {

void Register() {
  static bool done = false;
  if (done) return;
  done = true;
  kx::RegisterOlderGameTemplateComponents(kx::ui::TemplateLibrary::Default().registry());
  kx::OlderGameCommands::SetSink([](const LightJSON::JSONPtr& c) { (void)LightJSON::JSON::Stringify(c); });
}

void Place(kx::UiScreen* screen, kx::ui::Canvas* canvas) {
  if (screen) screen->element()->SetParent(canvas->element());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Register();
  LightJSON::JSONPtr setup =
      LightJSON::JSON::TryParse(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!setup) return 0;
  kx::Engine engine;
  kx::HeadlessDriver driver(engine);
  kx::ui::HeadlessScreen screen(540, 1170);
  kx::ui::Canvas* canvas = kx::ui::CreateCanvas("Canvas");
  kx::OlderGameScreenBuilder builder;

  kx::UiScreen* carousel = builder.BuildMainCarouselScreen(setup);
  Place(carousel, canvas);
  kx::UiScreen* lobby = builder.BuildLobbyScreen(kx::protocol::Member(setup, "lobbySetup"));
  Place(lobby, canvas);
  kx::UiScreen* recap = kx::TemplateScreenBuilder::Instantiate("screen_empty");
  builder.AddRecapSetup(recap, setup);
  Place(recap, canvas);
  driver.Step();

  LightJSON::JSONPtr focus = kx::protocol::Member(setup, "focus");
  if (carousel) {
    if (auto* c = carousel->element()->GetComponent<kx::ConsoleCarouselController>()) {
      c->OnConsoleFocusMessage(kx::protocol::ReadInt(focus, "row"), kx::protocol::ReadInt(focus, "item"),
                               kx::protocol::ReadInt(focus, "action"));
    }
  }
  if (lobby) {
    if (auto* l = lobby->element()->GetComponentInChildren<kx::CoachScreenController>(true)) {
      l->EnableStartButton(kx::protocol::ReadBool(focus, "start"));
      l->StartButtonTapped();
    }
  }
  for (int i = 0; i < 3; ++i) driver.Step();
  return 0;
}
