// ScrollFocusAnimator: the stock focus listener of an item view. It drives
// the Animator on its element: the highlighted trigger on focus, the normal
// one on blur (each resetting the other, so a quick focus-blur does not
// leave a stale trigger queued).
#pragma once

#include <string>

#include "platform/engine/component.h"
#include "ui/scroller/scroll_item_view.h"

namespace kx::ui {

class ScrollFocusAnimator : public Component, public IScrollItemViewFocusListener {
 public:
  std::string NormalTrigger = "Normal";
  std::string HighlightedTrigger = "Highlighted";

  void OnScrollFocus() override;
  void OnScrollBlur() override;
};

}  // namespace kx::ui
