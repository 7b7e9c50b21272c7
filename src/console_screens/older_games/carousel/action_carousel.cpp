/*
 * Handles the row of actions below the carousel: ActionCarousel steps the scroller's focus and
 * dims the arrows during a drag, and ActionItem turns taps into a focus change or a trigger. Both
 * work through the scroller's focused index, and a trigger goes up to the parent Carousel.
 * Subscriptions last from OnEnable to OnDisable, so enabling again does not double them.
 */
#include "console_screens/older_games/carousel/action_carousel.h"

#include "console_screens/older_games/carousel/carousel.h"
#include "platform/engine/element.h"
#include "platform/ui/widgets/graphic.h"
#include "platform/ui/widgets/selectable.h"
#include "platform/ui/widgets/text.h"
#include "ui/scroller/scroller.h"
#include "ui/ui_sounds.h"

namespace kx {

// --- ActionCarousel ---

void ActionCarousel::OnEnable() {
  // The scroller may come after this component on the element.
  if (!scroller) scroller = GetComponent<ui::Scroller>();
  // The left button steps to the next action and the right one to the previous, matching the ends
  // at which OnActionScrolled disables them.
  if (LeftButton) {
    LeftButton->OnClick.Subscribe(&listening_, [this] {
      if (scroller) scroller->SetFocusedItem(scroller->FocusedItem() + 1);
    });
  }
  if (RightButton) {
    RightButton->OnClick.Subscribe(&listening_, [this] {
      if (scroller) scroller->SetFocusedItem(scroller->FocusedItem() - 1);
    });
  }
  if (scroller) {
    scroller->OnItemFocused.Subscribe(&listening_, [this](const ui::ScrollModel&, int i) { OnActionScrolled(i); });
    // The event only reports later changes, so the arrows are set once for the present focus.
    OnActionScrolled(scroller->FocusedItem());
  }
}

void ActionCarousel::OnDisable() { listening_.Clear(); }

// The focused item's model is preferred because Carousel sets it before it refills the scroller,
// whose own count is incomplete while actions are being added.
int ActionCarousel::ActionCount() const {
  const Carousel* carousel = element()->GetComponentInParent<Carousel>();
  if (carousel && carousel->FocusedItemModel) return static_cast<int>(carousel->FocusedItemModel->Actions.size());
  return scroller ? scroller->itemCount() : 0;
}

// With three actions, index 0 leaves only the left button usable, index 1 both, and index 2 only
// the right one. With one action or none, both are off at index 0.
void ActionCarousel::OnActionScrolled(int index) {
  if (LeftButton) LeftButton->SetInteractable(index < ActionCount() - 1);
  if (RightButton) RightButton->SetInteractable(index > 0);
}

void ActionCarousel::OnBeginDrag(ui::PointerEventData& eventData) {
  if (Arrows) Arrows->alpha = kDraggedArrowsAlpha;
  if (scroller) scroller->OnBeginDrag(eventData);
}

void ActionCarousel::OnDrag(ui::PointerEventData& eventData) {
  if (scroller) scroller->OnDrag(eventData);
}

void ActionCarousel::OnEndDrag(ui::PointerEventData& eventData) {
  if (Arrows) Arrows->alpha = 1;
  if (scroller) scroller->OnEndDrag(eventData);
}

// --- ActionItem ---

void ActionItem::OnEnable() {
  if (button) click_ = button->OnClick.Subscribe([this] { OnClick(); });
}

void ActionItem::OnDisable() { click_.Reset(); }

// Views are recycled, so the index and title are replaced on each call, and a model that is not an
// ActionModel clears the title. The label has to be on the button's first child, or no title is
// set.
void ActionItem::SetModel(const ui::ScrollModel& model, int index) {
  actionIndex = index;
  actionModel = model.As<ActionModel>();
  if (!button) return;
  Element* first = button->element()->childCount() > 0 ? button->element()->GetChild(0) : nullptr;
  if (auto* label = first ? first->GetComponent<ui::Text>() : nullptr) {
    label->SetText(actionModel ? actionModel->Title : std::string());
  }
}

void ActionItem::OnClick() {
  Element* parent = element()->parent();
  ui::Scroller* actions = parent ? parent->GetComponentInParent<ui::Scroller>() : nullptr;
  if (!actions) return;
  // The first tap on an unfocused action only brings it into focus; a second tap then triggers it.
  if (actions->FocusedItem() == actionIndex) {
    UiSounds::Play(UiSounds::SoundIds::Validation);
    if (Carousel* carousel = element()->GetComponentInParent<Carousel>()) carousel->TriggerSelectedAction();
  } else {
    UiSounds::Play(UiSounds::SoundIds::SmallValidation);
    actions->SetFocusedItem(actionIndex);
  }
}

}  // namespace kx
