/*
 * Both lookups run afresh on each call and cache nothing. The layout group is reached through the
 * scroll area's content, so a missing scroll area, content or group gives null alike.
 */
#include "ui/components/generic_scroll_rect.h"

#include "platform/engine/element.h"
#include "platform/ui/layout/layout.h"
#include "platform/ui/layout/rect_transform.h"
#include "platform/ui/widgets/scroll_rect.h"

namespace kx {

ui::ScrollRect* GenericScrollRect::GetScrollRect() const { return GetComponent<ui::ScrollRect>(); }

ui::VerticalLayoutGroup* GenericScrollRect::GetVerticalLayoutGroup() const {
  ui::ScrollRect* scroll = GetScrollRect();
  ui::RectTransform* content = scroll ? scroll->content.Get() : nullptr;
  return content ? content->element()->GetComponent<ui::VerticalLayoutGroup>() : nullptr;
}

}  // namespace kx
