// SwipeOverlay: a row of buttons over a pad, each given an action by index.
//
// A component holding references to its buttons. Frame thread only.
#pragma once

#include <functional>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/weak_ref.h"

namespace kx::ui {
class Button;
}

namespace kx {

class SwipeOverlay : public Component {
 public:
  std::vector<WeakRef<ui::Button>> buttons;

  // Button `index` runs `action` when clicked (out of range: ignored).
  void InitiliazeButton(std::function<void()> action, int index);
};

}  // namespace kx
