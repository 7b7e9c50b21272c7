/*
 * Collects reported swipe positions while the swipe executes and hands the list to the line
 * renderer after every report. The end or failure of the swipe empties the list, which clears the
 * line.
 */
#include "console_screens/swipe/swipe_trail.h"

#include "console_screens/swipe/swipe_directions.h"
#include "platform/ui/render/screen.h"
#include "platform/ui/widgets/mesh_graphic.h"

namespace kx {

using State = ui::GestureRecognizerState;

void SwipeTrail::OnEnable() {
  if (!lineRenderer) lineRenderer = GetComponent<ui::LineRenderer>();
  if (!swipeDirection) return;
  subscription_ = swipeDirection->swipeGesturePosition.Subscribe(
      [this](ui::Vector2 position, State state, int /*offset*/) { OnPosition(position, state); });
}

void SwipeTrail::OnDisable() { subscription_.Reset(); }

void SwipeTrail::OnPosition(ui::Vector2 position, State state) {
  if (state == State::Executing) {
    // Trimming comes before adding, so the list settles at maxIndex + 1 points: 31 for the default
    // 30.
    if (static_cast<int>(positions_.size()) > maxIndex) positions_.erase(positions_.begin());
    const int halfWidth = ui::Screen::width() / 2;
    const int halfHeight = ui::Screen::height() / 2;
    // Moves the origin to the screen's centre: on a width of 1920, x = 960 becomes 0.
    positions_.push_back({position.x - static_cast<float>(halfWidth), position.y - static_cast<float>(halfHeight)});
  } else if (state == State::Ended || state == State::Failed) {
    positions_.clear();
  }
  if (lineRenderer) lineRenderer->SetPoints(positions_);
}

}  // namespace kx
