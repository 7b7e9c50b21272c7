#include "ui/components/slider_seeker.h"

#include "platform/engine/element.h"
#include "platform/ui/widgets/graphic.h"
#include "platform/ui/layout/rect_transform.h"
#include "platform/ui/widgets/slider.h"

namespace kx {

void SliderSeeker::OnPointerDown(ui::PointerEventData& eventData) {
  if (!ui::CanvasGroup::AllowsInteraction(element())) return;
  ui::Slider* slider = element()->GetComponentInParent<ui::Slider>();
  ui::RectTransform* rect = ui::RectOf(element());
  if (!slider || !rect) return;
  ui::Vector2 local;
  if (!ui::ScreenPointToLocalPoint(rect, eventData.position, local)) return;
  ui::Rect bounds = rect->rect();
  if (bounds.width <= 0) return;
  // From the left edge, so that the pivot's place does not shift the seek.
  slider->SetNormalizedValue((local.x - bounds.x) / bounds.width);
}

}  // namespace kx
