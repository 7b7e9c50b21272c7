/*
 * Binds the type names that templates use to component classes, and the keys of each type to its
 * members, so that templates can build carousels, coach lobbies and recap containers. All of it
 * goes into the registry the caller passes. The Once form takes one name as the sign that the
 * whole set is present. The template form adds the shared components first, skipping groups that
 * are already there, and then this set.
 */
#include "console_screens/older_games/older_game_components.h"

#include "console_screens/console_screen_components.h"
#include "console_screens/older_games/carousel/action_carousel.h"
#include "console_screens/older_games/carousel/carousel.h"
#include "console_screens/older_games/carousel/carousel_item.h"
#include "console_screens/older_games/carousel/carousel_row.h"
#include "console_screens/older_games/carousel/console_carousel_controller.h"
#include "console_screens/older_games/lobby/coach_item.h"
#include "console_screens/older_games/lobby/coach_screen_controller.h"
#include "console_screens/older_games/recaps/recap_builder.h"
#include "platform/ui/widgets/graphic.h"
#include "platform/ui/widgets/image.h"
#include "platform/ui/widgets/selectable.h"
#include "platform/ui/widgets/text.h"
#include "resources/images/image_loader.h"
#include "app/pool/object_pooler.h"
#include "ui/components/interface_components.h"
#include "ui/register_ui_components.h"
#include "ui/scroller/scroller.h"

namespace kx {
namespace {

// The strings are what templates spell out, so a C++ member can be renamed freely as long as its
// string stays the same.
void RegisterCarousel(ui::ComponentRegistry& registry) {
  // These two have no keys: OlderGameScreenBuilder links the Carousel to its model and scrollers
  // in code, and adds the controller to the main carousel's root.
  registry.Register<Carousel>("Carousel");
  registry.Register<ConsoleCarouselController>("ConsoleCarouselController");
  registry.Register<CarouselRow>("CarouselRow")
      .Ref("ItemScroller", &CarouselRow::ItemScroller)
      .Ref("CategoryNameLabel", &CarouselRow::CategoryNameLabel)
      .Ref("Header", &CarouselRow::Header);
  // Pairs a template key with a pointer to the CarouselItemOverlays member it fills, so that one
  // loop can register the whole table.
  auto overlay = [](const char* name, ui::TemplateName CarouselItemOverlays::*member) {
    return std::make_pair(std::string(name), member);
  };
  // A new overlay needs a member in CarouselItemOverlays and a row here. Key and member need not
  // match: NewOverlay fills newBadge, since new is a C++ keyword and cannot name a member.
  const std::pair<std::string, ui::TemplateName CarouselItemOverlays::*> overlays[] = {
      overlay("LockOverlay", &CarouselItemOverlays::lock),
      overlay("CorvanaLockOverlay", &CarouselItemOverlays::corvanaLock),
      overlay("GiftOverlay", &CarouselItemOverlays::gift),
      overlay("UnlimitedOverlay", &CarouselItemOverlays::unlimited),
      overlay("UnlimitedUnsubscribedOverlay", &CarouselItemOverlays::unlimitedUnsubscribed),
      overlay("UnlimitedFreeOverlay", &CarouselItemOverlays::unlimitedFree),
      overlay("FiveStarsOverlay", &CarouselItemOverlays::fiveStars),
      overlay("SuperstarOverlay", &CarouselItemOverlays::superstar),
      overlay("MegastarOverlay", &CarouselItemOverlays::megastar),
      overlay("NewOverlay", &CarouselItemOverlays::newBadge),
      overlay("FavoriteOverlay", &CarouselItemOverlays::favorite),
      overlay("GachaLockOverlay", &CarouselItemOverlays::gachaLock),
  };
  // Kept in a variable so the loop below can go on adding keys to the same type.
  auto item = registry.Register<CarouselItem>("CarouselItem");
  item.Ref("Title", &CarouselItem::Title)
      .Ref("ImageLoader", &CarouselItem::ImageLoader)
      .Ref("CoverContainer", &CarouselItem::CoverContainer)
      .Ref("Button", &CarouselItem::Button);
  for (const auto& overlayEntry : overlays) {
    // A copy for the capture: clang does not capture structured bindings.
    const auto member = overlayEntry.second;
    // Custom is used because the target lies one level down, inside overlayTemplates, where a
    // plain pointer to a CarouselItem member cannot reach. For the GiftOverlay row, member points
    // to gift, so the value lands in c.overlayTemplates.gift.
    item.Custom(
        overlayEntry.first,
        [member](CarouselItem& c, const LightJSON::JSONPtr& json, ui::TemplateContext& ctx) {
          return ui::ReadValue(json, c.overlayTemplates.*member, ctx);
        },
        [](const LightJSON::JSONPtr& json, ui::TemplateContext& ctx) {
          // This function gets no item to write to, so the value goes into a throwaway and only
          // the result of the read counts.
          ui::TemplateName scratch;
          return ui::ReadValue(json, scratch, ctx);
        });
  }
  registry.Register<ActionCarousel>("ActionCarousel")
      .Ref("LeftButton", &ActionCarousel::LeftButton)
      .Ref("RightButton", &ActionCarousel::RightButton)
      .Ref("Arrows", &ActionCarousel::Arrows)
      .Ref("scroller", &ActionCarousel::scroller);
  registry.Register<ActionItem>("ActionItem").Ref("button", &ActionItem::button);
}

void RegisterLobby(ui::ComponentRegistry& registry) {
  // Ref fills a weak reference to another part of the template, Field a plain value such as a
  // template name or a number.
  registry.Register<CoachScreenController>("CoachScreenController")
      .Ref("ActivityArea", &CoachScreenController::ActivityArea)
      .Ref("SwitchProfileButton", &CoachScreenController::SwitchProfileButton)
      .Ref("SwitchProfileLabel", &CoachScreenController::SwitchProfileLabel)
      .Ref("SwitchProfileIcon", &CoachScreenController::SwitchProfileIcon)
      .Field("LaneTemplate", &CoachScreenController::LaneTemplate)
      .Field("CoachTemplate", &CoachScreenController::CoachTemplate)
      .Field("StartButtonTemplate", &CoachScreenController::StartButtonTemplate)
      .Ref("SelectedCoach", &CoachScreenController::SelectedCoach);
  // selectedCoach has no key here because the overlay belongs to the lobby: the controller passes
  // it to each coach through SetModel.
  registry.Register<CoachItem>("CoachItem")
      .Ref("HighlightImage", &CoachItem::HighlightImage)
      .Ref("imageLoader", &CoachItem::imageLoader)
      .Ref("button", &CoachItem::button)
      .Field("SelectedScaleFactor", &CoachItem::SelectedScaleFactor);
  // Despite its name, titleButton refers to the Text that shows the title; danceButton is the one
  // that takes taps.
  registry.Register<StartButton>("StartButton")
      .Ref("titleButton", &StartButton::titleButton)
      .Ref("danceButton", &StartButton::danceButton);
  // ScoreContainer may be left out of a template: the recap builder then puts the parts on the
  // container's own element.
  registry.Register<RecapContainer>("RecapContainer").Ref("ScoreContainer", &RecapContainer::ScoreContainer);
}

}  // namespace

// Registers without looking at what is there; for a registry that may already hold the set, use
// the Once form.
void RegisterOlderGameComponents(ui::ComponentRegistry& registry) {
  RegisterCarousel(registry);
  RegisterLobby(registry);
}

// "Carousel" speaks for the whole set, which holds only while carousel and lobby types are
// registered together. A registry with just some of the other names would still get a full
// registration.
void RegisterOlderGameComponentsOnce(ui::ComponentRegistry& registry) {
  if (!registry.Find("Carousel")) RegisterOlderGameComponents(registry);
}

void RegisterOlderGameTemplateComponents(ui::ComponentRegistry& registry) {
  RegisterUiScreenComponentsOnce(registry);
  // Each shared group is also recognised by a single name, so a host that registers part of a
  // group under that name gets nothing more from here.
  if (!registry.Find("LocalizedText")) RegisterInterfaceComponents(registry);
  if (!registry.Find("Scroller")) ui::RegisterScrollerComponents(registry);
  if (!registry.Find("ObjectPooler")) RegisterPoolComponents(registry);
  // The console screens' shared parts, the image loader among them.
  RegisterConsoleScreenComponentsOnce(registry);
  RegisterOlderGameComponentsOnce(registry);
}

}  // namespace kx
