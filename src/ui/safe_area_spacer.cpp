/*
 * Fires a spacer's animator trigger on enable and has UiManager size a notch rectangle once at
 * start.
 */
#include "ui/safe_area_spacer.h"

#include "platform/engine/element.h"
#include "platform/ui/animation/animator.h"
#include "platform/ui/layout/rect_transform.h"
#include "ui/ui_manager.h"

namespace kx {

void SafeAreaSpacer::OnEnable() {
  if (trigger.empty()) return;
  if (auto* animator = GetComponent<ui::Animator>()) animator->SetTrigger(trigger);
}

void FullScreenRectNotch::Start() {
  // An unset reference falls back to this element's own rectangle.
  ui::RectTransform* rect = fullScreenRect ? fullScreenRect.Get() : ui::RectOf(element());
  if (UiManager* manager = UiManager::Instance) manager->SetRectFullSize(rect);
}

}  // namespace kx
