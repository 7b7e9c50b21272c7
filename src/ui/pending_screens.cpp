/*
 * Builds the holder by stretching it over its owner and muting it with one canvas group.
 */
#include "ui/pending_screens.h"

#include "platform/ui/widgets/graphic.h"
#include "platform/ui/layout/rect_transform.h"

namespace kx {

Element* CreatePendingHolder(Element* owner) {
  Element* holder = ui::CreateUiElement(owner, "PendingScreens");
  ui::RectOf(holder)->Stretch();
  holder->SetAsFirstSibling();
  auto* group = holder->AddComponent<ui::CanvasGroup>();
  // The group's settings reach its descendants, so parked screens need no changes.
  group->alpha = 0;
  group->interactable = false;
  group->blocksRaycasts = false;
  return holder;
}

}  // namespace kx
