// GenericScrollRect: a scroll list whose content stacks its rows with a
// vertical layout group; builders fill the content and tune the spacing.
#pragma once

#include "platform/engine/component.h"

namespace kx::ui {
class ScrollRect;
class VerticalLayoutGroup;
}  // namespace kx::ui

namespace kx {

class GenericScrollRect : public Component {
 public:
  // The scroll area on this element (null when there is none).
  ui::ScrollRect* GetScrollRect() const;
  // The layout group of the scroll area's content (null when it has none).
  ui::VerticalLayoutGroup* GetVerticalLayoutGroup() const;
};

}  // namespace kx
