/*
 * Assembles the older games' screens from templates: it instantiates the screen, puts the parts
 * below its root and hands the model or the setup to the component that runs them. Each entry
 * point goes through Library() before it instantiates anything, so the component types are
 * registered by the time a template names them. When a part cannot be made, the carousel and lobby
 * builders still return the screen with what they have, and null only when the screen itself is
 * missing.
 */
#include "console_screens/older_games/older_game_screen_builder.h"

#include "console_screens/older_games/carousel/carousel.h"
#include "console_screens/older_games/carousel/console_carousel_controller.h"
#include "console_screens/older_games/carousel/console_carousel_model_builder.h"
#include "console_screens/older_games/lobby/coach_screen_controller.h"
#include "console_screens/older_games/older_game_components.h"
#include "console_screens/older_games/recaps/recap_builder.h"
#include "network/protocol/json_read.h"
#include "platform/engine/element.h"
#include "platform/log/log.h"
#include "platform/ui/templates/template_library.h"
#include "ui/screen_builders.h"
#include "ui/scroller/scroller.h"
#include "ui/ui_screen.h"

namespace kx {
namespace {

constexpr char kCarouselScreen[] = "older_carousel_screen";
constexpr char kRowScroller[] = "older_row_scroller";
constexpr char kActionScroller[] = "older_action_scroller";
constexpr char kLobbyScreen[] = "older_lobby_screen";
constexpr char kLobby[] = "older_lobby";
constexpr char kDancerCard[] = "console_dancer_card";

// Registering on every use costs one lookup once the set is present, and spares callers a start-up
// order.
ui::TemplateLibrary& Library() {
  ui::TemplateLibrary& library = ui::TemplateLibrary::Default();
  RegisterOlderGameComponentsOnce(library.registry());
  return library;
}

}  // namespace

UiScreen* OlderGameScreenBuilder::BuildMainCarouselScreen(const LightJSON::JSONPtr& setup) {
  std::shared_ptr<CarouselModel> model =
      ConsoleCarouselModelBuilder::BuildModel(protocol::Member(setup, "mainCarousel"));
  UiScreen* screen = BuildCarouselScreen(model);
  // Added after the Carousel has been linked, but also to a screen that came back without its
  // rows.
  if (screen) screen->element()->AddComponent<ConsoleCarouselController>();
  return screen;
}

UiScreen* OlderGameScreenBuilder::BuildCarouselScreen(const std::shared_ptr<CarouselModel>& model) {
  ui::TemplateLibrary& library = Library();
  UiScreen* screen = TemplateScreenBuilder::Instantiate(kCarouselScreen);
  // Without a model the bare screen is returned, with no scrollers and no linked Carousel.
  if (!screen || !model) return screen;
  Element* root = screen->element();
  // Stays null when the model has no visible actions or the template fails; Link is called with
  // that null, while missing rows end the build.
  ui::Scroller* actions = nullptr;
  if (model->HasVisibleActions) {
    if (Element* e = library.Instantiate(kActionScroller, root)) actions = e->GetComponent<ui::Scroller>();
  }
  Element* rowsElement = library.Instantiate(kRowScroller, root);
  ui::Scroller* rows = rowsElement ? rowsElement->GetComponent<ui::Scroller>() : nullptr;
  Carousel* carousel = root->GetComponent<Carousel>();
  if (!carousel || !rows) {
    log::Error("UiBuilder : the carousel screen lacks its Carousel or its row scroller");
    return screen;
  }
  carousel->Link(model, rows, actions);
  carousel->SetEnabled(model->IsEnabled);
  return screen;
}

UiScreen* OlderGameScreenBuilder::BuildLobbyScreen(const LightJSON::JSONPtr& lobbySetup) {
  ui::TemplateLibrary& library = Library();
  UiScreen* screen = TemplateScreenBuilder::Instantiate(kLobbyScreen);
  if (!screen) return nullptr;
  // The player's card above the coaches, when the app has one.
  if (library.Has(kDancerCard)) library.Instantiate(kDancerCard, screen->element());
  // The lobby template has to carry a CoachScreenController. Without one the caller still gets the
  // screen, but no coaches are built.
  auto* lobby = library.Instantiate<CoachScreenController>(kLobby, screen->element());
  if (lobby) lobby->SetLobbySetupJsonObject(lobbySetup);
  return screen;
}

void OlderGameScreenBuilder::AddRecapSetup(UiScreen* screen, const LightJSON::JSONPtr& setup) {
  // Called only for the registration: RecapBuilder takes its templates straight from the default
  // library, and its container template needs the RecapContainer type.
  Library();
  RecapBuilder::AddRecapSetup(screen, setup);
}

}  // namespace kx
