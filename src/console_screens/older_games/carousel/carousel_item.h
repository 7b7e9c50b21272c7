// CarouselItem: the recycled view of one item of a row: cover, title, the
// badges of its lock, unlimited, new, favourite and star states, and the
// look of its focus. A tap on an unfocused item focuses it; a tap on the
// focused item, once the rows have settled, triggers its focused action.
// Drags that start on an item go to the row's scroller.
//
// A component on the item template's root. Badges are taken from the
// object pool (or made from the templates without one) and given back
// whenever the view shows another model or is disabled. Frame thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "console_screens/older_games/carousel/carousel_model.h"
#include "platform/engine/component.h"
#include "platform/engine/weak_ref.h"
#include "platform/ui/input/pointer_events.h"
#include "platform/ui/templates/component_registry.h"
#include "ui/scroller/scroll_item_view.h"

namespace kx {

namespace ui {
class Animator;
class Scroller;
class Text;
}  // namespace ui
namespace ResourceLoading {
class ImageLoader;
}

class Carousel;

// The badge templates of an item; each is placed on one of its two anchors.
struct CarouselItemOverlays {
  ui::TemplateName lock;
  ui::TemplateName corvanaLock;
  ui::TemplateName gift;
  ui::TemplateName unlimited;
  ui::TemplateName unlimitedUnsubscribed;
  ui::TemplateName unlimitedFree;
  ui::TemplateName fiveStars;
  ui::TemplateName superstar;
  ui::TemplateName megastar;
  ui::TemplateName newBadge;
  ui::TemplateName favorite;
  // Kept for designers; no state of an item shows it.
  ui::TemplateName gachaLock;
};

class CarouselItem : public Component,
                     public ui::IScrollItemView,
                     public ui::IPointerDownHandler,
                     public ui::IPointerUpHandler,
                     public ui::IPointerClickHandler,
                     public ui::IBeginDragHandler,
                     public ui::IDragHandler,
                     public ui::IEndDragHandler {
 public:
  struct PlacedOverlay {
    std::string templateName;
    WeakRef<Element> instance;
    WeakRef<ui::Animator> animator;
  };

  WeakRef<ui::Text> Title;
  WeakRef<ResourceLoading::ImageLoader> ImageLoader;
  WeakRef<Element> CoverContainer;
  WeakRef<Element> Button;
  CarouselItemOverlays overlayTemplates;

  std::shared_ptr<ItemModel> itemModel;
  int rowIndex = -1;
  int itemIndex = -1;
  bool focused = false;
  bool pointerDown = false;
  bool dragging = false;

  const std::vector<PlacedOverlay>& overlays() const { return overlays_; }
  // The text element of the placed badge of `templateName` (its first Text),
  // or null.
  ui::Text* OverlayText(const std::string& templateName) const;
  // The animation trigger last fired on the item.
  const std::string& animationState() const { return animationState_; }

  void SetModel(const ui::ScrollModel& model, int index) override;

  void OnPointerDown(ui::PointerEventData& eventData) override;
  void OnPointerUp(ui::PointerEventData& eventData) override;
  void OnPointerClick(ui::PointerEventData& eventData) override;
  void OnBeginDrag(ui::PointerEventData& eventData) override;
  void OnDrag(ui::PointerEventData& eventData) override;
  void OnEndDrag(ui::PointerEventData& eventData) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void AddOverlays();
  void AddOverlay(const ui::TemplateName& templateName, Element* anchor, const std::string& text = {},
                  bool hasText = false);
  void ReleaseOverlays();
  void UpdateFocus();
  void UpdateAnimation();
  void ShowTitle();

  WeakRef<Carousel> carousel_;
  WeakRef<ui::Scroller> parentScroller_;
  WeakRef<ui::Scroller> verticalScroller_;
  Subscription carouselFocus_;
  std::vector<PlacedOverlay> overlays_;
  std::string animationState_;
};

}  // namespace kx
