/*
 * Judges a swipe from the focus that the base class measures. Each move, and finally the lift,
 * computes a direction; Qualifies then checks it together with distance and average speed while
 * the swipe is still Possible, and Follow takes over once it runs. The end mode decides whether
 * moves are judged at all and whether qualifying ends the swipe or begins it. endDirection_ is set
 * before SetState, so handlers of the report can read it.
 */
#include "platform/ui/gestures/swipe_gesture_recognizer.h"

#include <algorithm>
#include <cmath>

namespace kx::ui {

using State = GestureRecognizerState;
using Direction = SwipeGestureRecognizerDirection;
using EndMode = SwipeGestureRecognizerEndMode;

const char* SwipeDirectionName(SwipeGestureRecognizerDirection direction) {
  switch (direction) {
    case Direction::Left: return "Left";
    case Direction::Right: return "Right";
    case Direction::Down: return "Down";
    case Direction::Up: return "Up";
    case Direction::Any: return "Any";
  }
  return "?";
}

float SwipeGestureRecognizer::distanceUnits() const { return PixelsToUnits(deltaFromStart().length()); }

float SwipeGestureRecognizer::speedUnits() const {
  // A whole swipe inside one frame still has a finite speed.
  const double elapsed = std::max(currentTime() - startTime(), 1e-3);
  return static_cast<float>(distanceUnits() / elapsed);
}

Direction SwipeGestureRecognizer::DefaultEndDirection(const SwipeGestureRecognizer& swipe) {
  const Vector2 d = swipe.deltaFromStart();
  const float ax = std::fabs(d.x);
  const float ay = std::fabs(d.y);
  if (ax == 0 && ay == 0) return Direction::Any;
  if (ax >= ay) {
    // With a threshold of 1.5, a displacement of (30, -20) is Right, since 30 reaches 1.5 * 20,
    // while (30, -21) is still Any.
    if (swipe.directionThreshold > 0 && ax < swipe.directionThreshold * ay) return Direction::Any;
    return d.x > 0 ? Direction::Right : Direction::Left;
  }
  if (swipe.directionThreshold > 0 && ay < swipe.directionThreshold * ax) return Direction::Any;
  return d.y < 0 ? Direction::Down : Direction::Up;
}

Direction SwipeGestureRecognizer::ContinuousEndDirection(const SwipeGestureRecognizer& swipe) {
  const Vector2 v = swipe.velocity();
  const float vx = std::fabs(v.x);
  const float vy = std::fabs(v.y);
  if (vx == 0 && vy == 0) return Direction::Any;
  const Vector2 d = swipe.deltaFromStart();
  const float threshold = swipe.directionThreshold;
  if (vx > vy) {
    // With no vertical speed the ratio test is skipped, as it would divide by zero.
    if (threshold > 1 && (vy == 0 ? false : vx / vy < threshold)) return Direction::Any;
    // Less than one whole pixel truncates to 0, which gives Left here and Up in the vertical case
    // below.
    return std::trunc(d.x) > 0 ? Direction::Right : Direction::Left;
  }
  if (threshold > 1 && (vx == 0 ? false : vy / vx < threshold)) return Direction::Any;
  return std::trunc(d.y) < 0 ? Direction::Down : Direction::Up;
}

Direction SwipeGestureRecognizer::Compute() const {
  if (endDirectionComputation) return endDirectionComputation(*this);
  return continuousEndDirection ? ContinuousEndDirection(*this) : DefaultEndDirection(*this);
}

bool SwipeGestureRecognizer::Qualifies(Direction d) const {
  if (d == Direction::Any) return false;
  if (direction != Direction::Any && d != direction) return false;
  // The speed is the average since the start, so resting before a flick lowers it. With the
  // default minimums, 0.6 units in 0.15 s (4 per second) qualifies, but in 0.3 s (2 per second) it
  // does not.
  return distanceUnits() >= minimumDistanceUnits && speedUnits() >= minimumSpeedUnits;
}

bool SwipeGestureRecognizer::Follow(Direction d) {
  if (d == Direction::Any) return true;
  if (failOnDirectionChange && endDirection_ != Direction::Any && d != endDirection_) {
    Fail();
    return false;
  }
  // Without failOnDirectionChange a running swipe simply turns to the new direction.
  endDirection_ = d;
  return true;
}

void SwipeGestureRecognizer::TouchesBegan() {
  // A new touch count starts the measurement again; a running swipe goes on.
  if (state() == State::Possible) endDirection_ = Direction::Any;
}

void SwipeGestureRecognizer::TouchesMoved() {
  if (!active() || touchCount() < minimumNumberOfTouchesToTrack) return;
  if (endMode == EndMode::EndWhenTouchEnds) return;
  const Direction d = Compute();
  if (state() == State::Possible) {
    if (!Qualifies(d)) return;
    endDirection_ = d;
    if (endMode == EndMode::EndImmediately) {
      // When refused, SetState has already sat the recognizer out.
      if (SetState(State::Ended)) SitOut();
    } else {
      SetState(State::Began);
    }
    return;
  }
  if (state() == State::Began || state() == State::Executing) {
    if (!Follow(d)) return;
    SetState(State::Executing);
  }
}

void SwipeGestureRecognizer::TouchesEnded(bool cancelled) {
  if (!active()) return;
  // The swipe is judged when its touch count breaks.
  if (touchCount() + 1 < minimumNumberOfTouchesToTrack) {
    // The lifted touch is already gone from the count, hence the + 1. With a minimum of two, the
    // first lift of a pair is judged (1 + 1), but a lone finger fails (0 + 1).
    Fail();
    return;
  }
  if (cancelled) {
    Fail();
    return;
  }
  const Direction d = Compute();
  if (state() == State::Began || state() == State::Executing) {
    // A running swipe is not measured again: slowing down before the lift still ends it as Ended.
    if (!Follow(d)) return;
    if (SetState(State::Ended)) SitOut();
    return;
  }
  if (Qualifies(d)) {
    endDirection_ = d;
    if (SetState(State::Ended)) SitOut();
    return;
  }
  Fail();
}

}  // namespace kx::ui
