/*
 * Turns the reports of one swipe recognizer into direction and position events. OnEnable builds
 * and registers the recognizer, OnStateUpdated follows a swipe from Began to its end, and Update
 * produces the repeats of a held continuous swipe. Both share the long-swipe flag, the starting
 * touch and the pause counter, which outlives a single swipe so that repeats keep their spacing
 * across a lift.
 */
#include "console_screens/swipe/swipe_directions.h"

#include <cmath>
#include <limits>

#include "platform/engine/time.h"
#include "platform/log/log.h"
#include "platform/ui/gestures/gesture_library.h"
#include "platform/ui/render/screen.h"

namespace kx {

using State = ui::GestureRecognizerState;

// The recognizer settings and the pixel offset are copied here, so changing those fields takes
// effect at the next enable. The long-swipe time and the repeat interval are read live.
void SwipeDirections::OnEnable() {
  swipe_ = std::make_shared<ui::SwipeGestureRecognizer>();
  swipe_->endMode = swipeMode;
  swipe_->minimumDistanceUnits = minimumDistanceUnits;
  swipe_->minimumSpeedUnits = minimumSpeedUnits;
  swipe_->directionThreshold = minimumDirectionThresholds;
  swipe_->minimumNumberOfTouchesToTrack = swipeTouchCount;
  swipe_->maximumNumberOfTouchesToTrack = swipeTouchCount;
  swipe_->AllowSimultaneousExecutionWithAllGestures();
  swipe_->continuousEndDirection = true;
  swipe_->view = element();
  stateSubscription_ = swipe_->OnStateUpdated.Subscribe([this](ui::GestureRecognizer& r) { OnStateUpdated(r); });
  if (ui::GestureLibrary* library = ui::GestureLibrary::Current()) {
    library->AddGesture(swipe_);
  } else {
    log::Warning("Swipe Directions : no gesture library to register with");
  }
  // The percentage is used as a divisor: a width of 1920 with 10 gives 192 pixels. Zero or less
  // gives an offset of 0.
  offsetSwipeValue_ = offsetSwipePercentage > 0 ? static_cast<int>(ui::Screen::width() / offsetSwipePercentage) : 0;
}

void SwipeDirections::OnDisable() {
  // Closes an open lift now, so the time spent disabled does not count towards the pause.
  CountPauseSinceLift();
  if (ui::GestureLibrary* library = ui::GestureLibrary::Current(); library && swipe_) library->RemoveGesture(swipe_.get());
  stateSubscription_.Reset();
  swipe_.reset();
}

SwipeDirection SwipeDirections::EndDirection() const {
  return swipe_ ? static_cast<SwipeDirection>(swipe_->endDirection()) : SwipeDirection::Any;
}

void SwipeDirections::NotifyPosition() {
  swipeGesturePosition.Raise(swipe_->focus(), swipe_->state(), offsetSwipeValue_);
}

void SwipeDirections::RaiseDirection(SwipeDirection direction) {
  if (swipeGestureRecognizer.handlerCount() == 0) {
    log::Error("Swipe Directions : Swipe Gesture Recognizer is null");
  } else {
    swipeGestureRecognizer.Raise(direction);
  }
  // A handler may have disabled this component and so released the recognizer, hence the check
  // after the event.
  if (swipe_) NotifyPosition();
}

void SwipeDirections::OnStateUpdated(ui::GestureRecognizer& recognizer) {
  switch (recognizer.state()) {
    case State::Began:
      CountPauseSinceLift();
      timeLongSwipe_ = Time::time();
      startingTouch_ = recognizer.focus();
      // A swipe that follows a long one starts short: without this its
      // repeats would fire before it was ever held.
      longSwipeBegin_ = false;
      NotifyPosition();
      return;
    case State::Executing:
      if (Time::time() - timeLongSwipe_ <= timeUntilLongSwipe) return;
      longSwipeBegin_ = true;
      if (!allowContinuousSwipe) RaiseDirection(EndDirection());
      return;
    default:
      break;
  }
  const SwipeDirection direction = EndDirection();
  if (direction == SwipeDirection::Any) return;
  NotifyPosition();
  // A zero start means no finger is down, which makes FarEnoughFromStart refuse further repeats.
  startingTouch_ = {};
  if (recognizer.state() == State::Failed) {
    longSwipeBegin_ = false;
    return;
  }
  if (recognizer.state() == State::Ended) {
    RaiseDirection(direction);
    // longSwipeBegin_ stays set after the lift, so Repeating still holds; liftedAt_ is what stops
    // Update and lets IdleSeconds go idle.
    if (Repeating()) liftedAt_ = Time::time();
  }
}

// With 0.2 s counted before the lift and 0.4 s until the next swipe, the pause is 0.6 s. That
// exceeds the default 0.5, so the next repeat needs no further wait once that swipe is long and
// far enough.
void SwipeDirections::CountPauseSinceLift() {
  if (!liftedAt_) return;
  deltaTimeSendInputs_ += Time::time() - *liftedAt_;
  liftedAt_.reset();
}

bool SwipeDirections::FarEnoughFromStart() const {
  if (startingTouch_.x == 0 && startingTouch_.y == 0) return false;
  const float distance = (swipe_->focus() - startingTouch_).length();
  // The distance is cut to whole pixels before comparing: with an offset of 192, 192.9 is not
  // enough and 193 is.
  return static_cast<int>(distance) > offsetSwipeValue_;
}

bool SwipeDirections::Repeating() const {
  return allowContinuousSwipe && longSwipeBegin_ && swipe_ && EndDirection() != SwipeDirection::Any;
}

// After the lift nothing repeats (there is no starting touch to be far
// from); only the pause would grow, and it is counted at the next swipe.
double SwipeDirections::IdleSeconds() const {
  return Repeating() && !liftedAt_ ? 0.0 : std::numeric_limits<double>::infinity();
}

void SwipeDirections::Update() {
  if (!Repeating() || liftedAt_) return;
  deltaTimeSendInputs_ += Time::deltaTime();
  // The pause keeps growing while the finger is too near its start, so a repeat that is already
  // due goes out on the first update beyond the offset.
  if ((deltaTimeSendInputs_ > frameToSendInputs || deltaTimeSendInputs_ == 0) && FarEnoughFromStart()) {
    deltaTimeSendInputs_ = 0;
    RaiseDirection(EndDirection());
  }
}

}  // namespace kx
