// SwipeDirections: the swipe detector of a pad. It owns one swipe
// recognizer of the gesture library while enabled and turns its reports into
// direction events: once when a swipe ends, on every update of a swipe held
// longer than timeUntilLongSwipe (without continuous swipes), or repeated
// every frameToSendInputs while a held finger stays more than
// offsetSwipeValue pixels from where it went down (with continuous swipes).
// It also reports positions for the trail.
//
// A component on the pad's gesture surface; the recognizer lives while the
// component is enabled. Frame thread only.
#pragma once

#include <memory>
#include <optional>

#include "platform/engine/component.h"
#include "platform/engine/event.h"
#include "platform/ui/gestures/gesture_recognizer.h"
#include "platform/ui/gestures/swipe_gesture_recognizer.h"
#include "platform/ui/layout/geometry.h"
#include "ui/ui_manager.h"

namespace kx {

class SwipeDirections : public Component {
 public:
  int swipeTouchCount = 1;
  float minimumDistanceUnits = 0.2f;
  float minimumDirectionThresholds = 0.2f;
  float minimumSpeedUnits = 0.2f;
  ui::SwipeGestureRecognizerEndMode swipeMode = ui::SwipeGestureRecognizerEndMode::EndContinuously;
  bool allowContinuousSwipe = false;
  float timeUntilLongSwipe = 1;
  float frameToSendInputs = 0.5f;
  float offsetSwipePercentage = 10;

  // A direction was swiped.
  Event<SwipeDirection> swipeGestureRecognizer;
  // Focus (screen pixels), recognizer state, offsetSwipeValue.
  Event<ui::Vector2, ui::GestureRecognizerState, int> swipeGesturePosition;

  ui::SwipeGestureRecognizer* swipe() const { return swipe_.get(); }
  int offsetSwipeValue() const { return offsetSwipeValue_; }
  bool longSwipeBegin() const { return longSwipeBegin_; }

  // Every frame while a held continuous swipe repeats its direction; else
  // the recognizer's reports (input) are all it waits for.
  double IdleSeconds() const override;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  void OnStateUpdated(ui::GestureRecognizer& recognizer);
  void RaiseDirection(SwipeDirection direction);
  void NotifyPosition();
  bool FarEnoughFromStart() const;
  SwipeDirection EndDirection() const;
  bool Repeating() const;
  // Adds the time since a long swipe's lift to the pause between repeats.
  void CountPauseSinceLift();

  std::shared_ptr<ui::SwipeGestureRecognizer> swipe_;
  Subscription stateSubscription_;
  bool longSwipeBegin_ = false;
  double timeLongSwipe_ = 0;
  double deltaTimeSendInputs_ = 0;
  // A long swipe ended here (scaled time): the pause goes on counting
  // without frames.
  std::optional<double> liftedAt_;
  int offsetSwipeValue_ = 0;
  ui::Vector2 startingTouch_;
};

}  // namespace kx
