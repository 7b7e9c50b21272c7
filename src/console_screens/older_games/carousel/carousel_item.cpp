/*
 * Binds an item model to a recycled view and turns pointer events into focus requests or a
 * triggered action. SetModel gives back the previous model's badges, fills in title, image and new
 * badges, then reads the focus and fires the matching animation triggers. The view does not decide
 * its focus: it asks the carousel whether its row and item indexes are the focused ones, and asks
 * again at each item focus event. The list of placed badges is shared by binding, animation and
 * release, so it must be emptied before another model adds to it.
 */
#include "console_screens/older_games/carousel/carousel_item.h"

#include "app/pool/object_pooler.h"
#include "console_screens/older_games/carousel/carousel.h"
#include "console_screens/older_games/carousel/carousel_row.h"
#include "localization/string_processor.h"
#include "platform/engine/element.h"
#include "platform/ui/animation/animator.h"
#include "platform/ui/layout/rect_transform.h"
#include "platform/ui/templates/template_library.h"
#include "platform/ui/widgets/text.h"
#include "resources/images/image_loader.h"
#include "ui/scroller/scroller.h"
#include "ui/ui_sounds.h"

namespace kx {
namespace {

constexpr const char* kItemTriggers[] = {"Normal", "Highlighted", "Pressed", "Disabled"};

}  // namespace

// --- lifecycle ---

void CarouselItem::OnEnable() {
  // Looked up on each enable, so a view enabled again under another parent finds that parent's
  // carousel and scrollers. Whatever is not found stays null, which the handlers check.
  carousel_ = element()->GetComponentInParent<Carousel>();
  Element* parent = element()->parent();
  parentScroller_ = parent ? parent->GetComponentInParent<ui::Scroller>() : nullptr;
  verticalScroller_ = parentScroller_ ? parentScroller_->parentScroller() : nullptr;
  if (Carousel* carousel = carousel_.Get()) {
    // The event's arguments are ignored: the view asks the carousel afresh, so the item losing the
    // focus updates as well as the one gaining it.
    carouselFocus_ = carousel->OnItemFocused.Subscribe([this](const std::shared_ptr<ItemModel>&, int) {
      UpdateFocus();
      UpdateAnimation();
    });
  }
}

void CarouselItem::OnDisable() {
  ReleaseOverlays();
  carouselFocus_.Reset();
  // A view disabled in mid-gesture may not get the closing event. A leftover dragging flag would
  // make OnPointerUp and OnPointerClick return early in its next use.
  pointerDown = false;
  dragging = false;
}

// --- model ---

void CarouselItem::SetModel(const ui::ScrollModel& model, int index) {
  ReleaseOverlays();
  itemModel = model.As<ItemModel>();
  const CarouselRow* row = element()->GetComponentInParent<CarouselRow>();
  // Outside a row the index is -1.
  rowIndex = row ? row->RowIndex : -1;
  itemIndex = index;
  focused = false;
  ShowTitle();
  if (ImageLoader) ImageLoader->SetImageUrl(itemModel ? itemModel->ImageURI : std::string());
  // Badges are placed before UpdateAnimation so that they get the trigger of the current focus
  // too. UpdateFocus needs the row and item indexes set above.
  AddOverlays();
  UpdateFocus();
  UpdateAnimation();
}

void CarouselItem::ShowTitle() {
  if (!Title) return;
  const std::string title = itemModel ? itemModel->Title : std::string();
  // Without a marquee the focused title is shortened like the others.
  const float width = ui::RectOf(Title->element())->rect().width;
  // A width of zero gives nothing to measure against, so the title is set whole and stays so until
  // the next SetModel.
  Title->SetText(width > 0 ? StringProcessor::applyEllipsis(title, Title->style(), width) : title);
}

// --- badges ---

void CarouselItem::AddOverlays() {
  if (!itemModel) return;
  const ItemModel& m = *itemModel;
  const CarouselModel* carousel = carousel_ && carousel_->Model ? carousel_->Model.get() : nullptr;
  auto text = [carousel](const char* key) { return carousel ? carousel->LocalizedText(key) : std::string(); };
  Element* cover = CoverContainer.Get();
  Element* button = Button.Get();

  // The button badge goes with every status but None, and two statuses add one on the cover:
  // UnlimitedFree places unlimited and unlimitedFree, while plain Unlimited places the first
  // alone.
  if (m.UnlimitedStatus != UnlimitedType::None) AddOverlay(overlayTemplates.unlimited, button);
  if (m.UnlimitedStatus == UnlimitedType::UnlimitedFree) {
    AddOverlay(overlayTemplates.unlimitedFree, cover, text("free"), true);
  } else if (m.UnlimitedStatus == UnlimitedType::UnlimitedUnsubscribed) {
    AddOverlay(overlayTemplates.unlimitedUnsubscribed, cover);
  }
  // Every status but None shows the lock, Gacha included. Corvana adds to it rather than replacing
  // it, which makes three badges.
  if (m.LockStatus != LockType::None) {
    AddOverlay(overlayTemplates.lock, cover);
    if (m.LockStatus == LockType::Corvana) {
      AddOverlay(overlayTemplates.corvanaLock, cover);
      AddOverlay(overlayTemplates.gift, button);
    }
  }
  if (m.New) AddOverlay(overlayTemplates.newBadge, cover, text("new"), true);
  // Exact matches: 4 or 8 stars place no badge.
  if (m.Stars == 5) {
    AddOverlay(overlayTemplates.fiveStars, button);
  } else if (m.Stars == 6) {
    AddOverlay(overlayTemplates.superstar, button);
  } else if (m.Stars == 7) {
    AddOverlay(overlayTemplates.megastar, button);
  }
  if (m.Favorite) AddOverlay(overlayTemplates.favorite, button);
}

void CarouselItem::AddOverlay(const ui::TemplateName& templateName, Element* anchor, const std::string& text,
                              bool hasText) {
  if (templateName.empty() || !anchor) return;
  Element* instance = nullptr;
  if (ObjectPooler* pool = ObjectPooler::Instance()) {
    instance = pool->Request(templateName.name, anchor);
  } else {
    instance = ui::TemplateLibrary::Default().Instantiate(templateName.name, anchor);
  }
  if (!instance) return;
  // hasText is separate from the text so that an empty localized text still overwrites the label
  // of a reused instance.
  if (hasText) {
    if (auto* label = instance->GetComponentInChildren<ui::Text>(true)) label->SetText(text);
  }
  // The template name is kept because the pool takes an instance back under it and OverlayText
  // searches by it.
  overlays_.push_back({templateName.name, instance, instance->GetComponent<ui::Animator>()});
}

void CarouselItem::ReleaseOverlays() {
  ObjectPooler* pool = ObjectPooler::Instance();
  for (PlacedOverlay& o : overlays_) {
    Element* instance = o.instance.Get();
    // The references are weak: a badge already destroyed, or about to be, must not go back to the
    // pool.
    if (!instance || instance->IsDestroying()) continue;
    if (pool) {
      pool->Release(o.templateName, instance);
    } else {
      // Without a pool a recycled view would pile up the badges of every
      // model it showed.
      instance->SetActive(false);
      Element::Destroy(instance);
    }
  }
  overlays_.clear();
}

ui::Text* CarouselItem::OverlayText(const std::string& templateName) const {
  for (const PlacedOverlay& o : overlays_) {
    if (o.templateName == templateName && o.instance) return o.instance->GetComponentInChildren<ui::Text>(true);
  }
  return nullptr;
}

// --- focus and look ---

void CarouselItem::UpdateFocus() {
  focused = carousel_ && carousel_->IsFocused(rowIndex, itemIndex);
}

void CarouselItem::UpdateAnimation() {
  const bool enabled = itemModel && itemModel->IsEnabled;
  // Disabled wins over everything and a press wins over focus: a focused, enabled item goes from
  // Highlighted to Normal while held and back to Highlighted on release.
  const char* target = !enabled ? "Disabled" : pointerDown ? "Normal" : focused ? "Highlighted" : "Normal";
  animationState_ = target;
  if (auto* animator = GetComponent<ui::Animator>(); animator && animator->isInitialized()) {
    // All triggers are reset first, so that an earlier one still pending cannot play after the new
    // one.
    for (const char* trigger : kItemTriggers) animator->ResetTrigger(trigger);
    animator->SetTrigger(target);
  }
  for (PlacedOverlay& o : overlays_) {
    ui::Animator* animator = o.animator.Get();
    if (!animator || !animator->isInitialized()) continue;
    animator->ResetTrigger("Normal");
    animator->ResetTrigger("Highlighted");
    // Badges follow the focus alone, so a focused item that is disabled shows Disabled while its
    // badges show Highlighted.
    animator->SetTrigger(focused ? "Highlighted" : "Normal");
  }
}

// --- pointer ---

void CarouselItem::OnPointerDown(ui::PointerEventData&) {
  pointerDown = true;
  UpdateAnimation();
}

void CarouselItem::OnPointerUp(ui::PointerEventData&) {
  // During a drag the press is ended by OnEndDrag, which clears both flags.
  if (dragging) return;
  pointerDown = false;
  UpdateAnimation();
}

void CarouselItem::OnPointerClick(ui::PointerEventData&) {
  if (dragging || !carousel_) return;
  // While either scroller moves, a tap on the focused item only sets the focus again, so no action
  // is triggered on a moving target.
  const bool settling =
      (parentScroller_ && parentScroller_->IsScrolling()) || (verticalScroller_ && verticalScroller_->IsScrolling());
  if (!focused || settling) {
    UiSounds::Play(UiSounds::SoundIds::SmallValidation);
    carousel_->SetupFocus(rowIndex, itemIndex, 0);
  } else if (itemModel && itemModel->IsEnabled) {
    UiSounds::Play(UiSounds::SoundIds::Validation);
    carousel_->TriggerSelectedAction();
  }
}

void CarouselItem::OnBeginDrag(ui::PointerEventData& eventData) {
  // From here until OnEndDrag, pointer up and click are ignored, so a swipe does not count as a
  // tap.
  dragging = true;
  if (parentScroller_) parentScroller_->OnBeginDrag(eventData);
}

void CarouselItem::OnDrag(ui::PointerEventData& eventData) {
  if (parentScroller_) parentScroller_->OnDrag(eventData);
}

void CarouselItem::OnEndDrag(ui::PointerEventData& eventData) {
  pointerDown = false;
  dragging = false;
  UpdateAnimation();
  if (parentScroller_) parentScroller_->OnEndDrag(eventData);
}

}  // namespace kx
