#include "ui/components/block_scroll_enought_space.h"

#include "platform/engine/element.h"
#include "platform/ui/layout/rect_transform.h"
#include "platform/ui/widgets/scroll_rect.h"
#include "platform/ui/widgets/slider.h"

namespace kx {

void BlockScrollEnoughtSpace::Refresh() {
  ui::ScrollRect* scroll = GetComponent<ui::ScrollRect>();
  if (!scroll) return;
  ui::RectTransform* content = scroll->content.Get();
  if (!content) return;
  ui::RectTransform* viewport = scroll->viewport.Get();
  if (!viewport) viewport = ui::RectOf(element());
  const bool vertical = scroll->vertical;
  const ui::Vector2 contentSize = content->size();
  const ui::Vector2 viewSize = viewport->size();
  const bool needed = vertical ? contentSize.y > viewSize.y : contentSize.x > viewSize.x;
  if (scroll->enabled() != needed) scroll->SetEnabled(needed);
  ui::Scrollbar* bar = vertical ? scroll->verticalScrollbar.Get() : scroll->horizontalScrollbar.Get();
  if (bar && bar->element()->activeSelf() != needed) bar->element()->SetActive(needed);
}

}  // namespace kx
