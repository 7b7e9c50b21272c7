/*
 * Connects actions to a row of buttons by index; an unset button or empty action is ignored as
 * well.
 */
#include "console_screens/swipe/swipe_overlay.h"

#include "platform/ui/widgets/selectable.h"

namespace kx {

void SwipeOverlay::InitiliazeButton(std::function<void()> action, int index) {
  if (index < 0 || index >= static_cast<int>(buttons.size()) || !buttons[index] || !action) return;
  buttons[index]->OnClick.Subscribe(this, std::move(action));
}

}  // namespace kx
