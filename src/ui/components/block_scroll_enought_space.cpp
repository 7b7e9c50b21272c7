/*
 * Evaluate works out the wanted state from the content and viewport sizes along one axis, Refresh
 * writes it, and IdleSeconds only asks whether it already holds. Refresh changes just what
 * differs, so Want::Matches is true exactly when a Refresh would do nothing.
 */
#include "ui/components/block_scroll_enought_space.h"

#include <limits>

#include "platform/engine/element.h"
#include "platform/ui/layout/rect_transform.h"
#include "platform/ui/widgets/scroll_rect.h"
#include "platform/ui/widgets/slider.h"

namespace kx {

BlockScrollEnoughtSpace::Want BlockScrollEnoughtSpace::Evaluate() const {
  Want want;
  want.scroll = GetComponent<ui::ScrollRect>();
  if (!want.scroll) return want;
  ui::RectTransform* content = want.scroll->content.Get();
  if (!content) {
    want.scroll = nullptr;
    return want;
  }
  ui::RectTransform* viewport = want.scroll->viewport.Get();
  // Without a viewport set, the rectangle of this component's own element serves as the window.
  if (!viewport) viewport = ui::RectOf(element());
  const bool vertical = want.scroll->vertical;
  const ui::Vector2 contentSize = content->size();
  const ui::Vector2 viewSize = viewport->size();
  // Strictly greater, so content of 300 in a view of 300 needs no scrolling. With vertical set
  // only the heights count, whatever the widths.
  want.needed = vertical ? contentSize.y > viewSize.y : contentSize.x > viewSize.x;
  want.bar = vertical ? want.scroll->verticalScrollbar.Get() : want.scroll->horizontalScrollbar.Get();
  return want;
}

bool BlockScrollEnoughtSpace::Want::Matches() const {
  if (!scroll) return true;
  return scroll->enabled() == needed && (!bar || bar->element()->activeSelf() == needed);
}

void BlockScrollEnoughtSpace::Refresh() {
  const Want want = Evaluate();
  if (!want.scroll) return;
  if (want.scroll->enabled() != want.needed) want.scroll->SetEnabled(want.needed);
  if (want.bar && want.bar->element()->activeSelf() != want.needed) want.bar->element()->SetActive(want.needed);
}

double BlockScrollEnoughtSpace::IdleSeconds() const {
  if (!keepsBaseUpdate()) return 0;
  return Evaluate().Matches() ? std::numeric_limits<double>::infinity() : 0.0;
}

}  // namespace kx
