/*
 * Times a hold from the moment enough touches are down. Moves and lifts can fail it, but only Tick
 * can begin it, because a finger at rest sends no samples; waiting_ marks the time in between.
 */
#include "platform/ui/gestures/long_press_gesture_recognizer.h"

#include <limits>

namespace kx::ui {

using State = GestureRecognizerState;

namespace {
// Frame clocks add up 1/fps steps; a hold of exactly the duration counts.
constexpr double kTimeSlack = 1e-6;
}

void LongPressGestureRecognizer::TouchesBegan() {
  if (!active() || state() != State::Possible || touchCount() < minimumNumberOfTouchesToTrack) return;
  waiting_ = true;
  // Each further touch restarts the hold.
  pressTime_ = currentTime();
}

void LongPressGestureRecognizer::TouchesMoved() {
  if (!active()) return;
  // Once begun, the distance no longer matters.
  if (state() == State::Began || state() == State::Executing) {
    SetState(State::Executing);
    return;
  }
  for (const GestureTouch& t : trackedTouches()) {
    if (PixelsToUnits(Vector2::Distance(t.position, t.start)) > thresholdUnits) {
      waiting_ = false;
      Fail();
      return;
    }
  }
}

void LongPressGestureRecognizer::TouchesEnded(bool cancelled) {
  if (!active()) return;
  waiting_ = false;
  if (!cancelled && (state() == State::Began || state() == State::Executing)) {
    // The first lift ends the press, even with other fingers still down.
    if (SetState(State::Ended)) SitOut();
    return;
  }
  Fail();
}

double LongPressGestureRecognizer::SecondsToNextTick(double now) const {
  if (ticksIgnored() || !waiting_ || state() != State::Possible) return std::numeric_limits<double>::infinity();
  // Uses the same slack as Tick. Pressed at 10.0 s with a duration of 0.6 s, this gives about 0.4
  // at 10.2 s.
  return Until(pressTime_ + minimumDurationSeconds - kTimeSlack, now);
}

void LongPressGestureRecognizer::Tick() {
  if (!waiting_ || state() != State::Possible) return;
  if (currentTime() - pressTime_ + kTimeSlack >= minimumDurationSeconds) {
    waiting_ = false;
    SetState(State::Began);
  }
}

}  // namespace kx::ui
