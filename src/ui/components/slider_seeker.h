// SliderSeeker: a tap on the seeker (a video's progress bar) jumps the
// enclosing slider to the tapped point, measured from the seeker's left
// edge.
#pragma once

#include "platform/engine/component.h"
#include "platform/ui/input/pointer_events.h"

namespace kx {

class SliderSeeker : public Component, public ui::IPointerDownHandler {
 public:
  void OnPointerDown(ui::PointerEventData& eventData) override;
};

}  // namespace kx
