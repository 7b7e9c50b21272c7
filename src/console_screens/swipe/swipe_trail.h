// SwipeTrail: draws the last points of a held swipe as a line, from the
// detector's position reports (centred on the screen), and wipes it when the
// swipe ends.
//
// A component next to a ui::LineRenderer; listens while enabled. Frame
// thread only.
#pragma once

#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/weak_ref.h"
#include "platform/ui/gestures/gesture_recognizer.h"
#include "platform/ui/layout/geometry.h"

namespace kx::ui {
class LineRenderer;
}

namespace kx {

class SwipeDirections;

class SwipeTrail : public Component {
 public:
  WeakRef<SwipeDirections> swipeDirection;
  WeakRef<ui::LineRenderer> lineRenderer;
  int maxIndex = 30;

  const std::vector<ui::Vector2>& positions() const { return positions_; }
  void OnPosition(ui::Vector2 position, ui::GestureRecognizerState state);

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  std::vector<ui::Vector2> positions_;
  Subscription subscription_;
};

}  // namespace kx
