/*
 * Counts taps, each a press that stays short and nearly still, until numberOfTapsRequired is
 * reached. pressing_ and taps_ say which time limit Tick applies: the length of a press, or the
 * gap after a lift. Both use thresholdSeconds.
 */
#include "platform/ui/gestures/tap_gesture_recognizer.h"

#include <limits>

namespace kx::ui {

using State = GestureRecognizerState;

void TapGestureRecognizer::ResetState() {
  taps_ = 0;
  pressing_ = false;
  pressTime_ = 0;
  liftTime_ = 0;
}

bool TapGestureRecognizer::MovedTooFar() const {
  for (const GestureTouch& t : trackedTouches()) {
    if (PixelsToUnits(Vector2::Distance(t.position, t.start)) > thresholdUnits) return true;
  }
  return false;
}

void TapGestureRecognizer::TouchesBegan() {
  // Once pressing, an extra finger does not restart the time limit.
  if (!active() || pressing_ || touchCount() < minimumNumberOfTouchesToTrack) return;
  if (taps_ > 0) {
    // A further tap of a multi-tap: soon enough and close to the first.
    if (currentTime() - liftTime_ > thresholdSeconds ||
        PixelsToUnits(Vector2::Distance(focus(), location_)) > thresholdUnits) {
      Fail();
      return;
    }
  } else {
    location_ = focus();
  }
  pressing_ = true;
  pressTime_ = currentTime();
  if (sendBeginState && taps_ == 0 && state() == State::Possible) SetState(State::Began);
}

void TapGestureRecognizer::TouchesMoved() {
  if (active() && pressing_ && MovedTooFar()) Fail();
}

void TapGestureRecognizer::TouchesEnded(bool cancelled) {
  if (!active()) return;
  if (cancelled || !pressing_) {
    Fail();
    return;
  }
  // The lifted finger is no longer in trackedTouches(), so its slip shows only in the focus. With
  // two fingers, a slip of 1 unit moves that by 0.5.
  if (MovedTooFar() || PixelsToUnits(Vector2::Distance(focus(), startFocus())) > thresholdUnits) {
    Fail();
    return;
  }
  if (touchCount() > 0) return;  // the tap ends with its last touch
  pressing_ = false;
  ++taps_;
  liftTime_ = currentTime();
  if (taps_ >= numberOfTapsRequired) {
    if (SetState(State::Ended)) SitOut();
    // Cleared after a refusal too; otherwise Tick would later report Failed for a sequence that
    // was sat out quietly.
    taps_ = 0;
  }
}

double TapGestureRecognizer::SecondsToNextTick(double now) const {
  if (ticksIgnored()) return std::numeric_limits<double>::infinity();
  // At exactly the limit this is 0 while Tick still waits, so it is asked again until time has
  // passed it.
  if (pressing_) return Until(pressTime_ + thresholdSeconds, now);
  if (taps_ > 0) return Until(liftTime_ + thresholdSeconds, now);
  return std::numeric_limits<double>::infinity();
}

void TapGestureRecognizer::Tick() {
  if (pressing_ && currentTime() - pressTime_ > thresholdSeconds) {
    Fail();
  } else if (!pressing_ && taps_ > 0 && currentTime() - liftTime_ > thresholdSeconds) {
    Fail();
    taps_ = 0;
  }
}

}  // namespace kx::ui
