/*
 * Runs the game's actions for swipes, taps and long presses on a pad. Swipes arrive from the
 * detector and pass through OnSwipe, which settles the first-use axis, applies the inversion and
 * looks up the linked action; taps and long presses come from two recognizers built in OnEnable.
 * OnDisable drops every linked action, so callers must link again after each enable.
 */
#include "console_screens/swipe/swipe_infos.h"

#include "console_screens/swipe/swipe_directions.h"
#include "platform/engine/element.h"
#include "platform/ui/gestures/long_press_gesture_recognizer.h"
#include "platform/ui/gestures/tap_gesture_recognizer.h"
#include "platform/ui/widgets/text.h"

namespace kx {

using State = ui::GestureRecognizerState;

namespace {

constexpr float kMovementThresholdUnits = 0.1f;

SwipeDirection Inverted(SwipeDirection d) {
  switch (d) {
    case SwipeDirection::Left: return SwipeDirection::Right;
    case SwipeDirection::Right: return SwipeDirection::Left;
    case SwipeDirection::Up: return SwipeDirection::Down;
    case SwipeDirection::Down: return SwipeDirection::Up;
    case SwipeDirection::Any: break;
  }
  return d;
}

}  // namespace

void SwipeInfos::LinkDirectionCallback(SwipeDirection direction, Action action) {
  if (action && !callbackDir_.contains(direction)) callbackDir_[direction] = std::move(action);
}

void SwipeInfos::LinkTapCallback(Action tap, Action longTap) {
  tapCallback_ = std::move(tap);
  longTapCallback_ = std::move(longTap);
}

void SwipeInfos::SetInfoText(const std::string& text) {
  if (!infoText) return;
  infoText->SetText(text);
  infoText->element()->SetActive(!text.empty());
}

// The rule is set on the library itself, not on this component, and OnDisable does not take it
// back.
void SwipeInfos::InitializeSwipe(ui::CaptureRule rule) { ui::GestureLibrary::SetCaptureRule(std::move(rule)); }

void SwipeInfos::Awake() {
  if (!swipeDirection) swipeDirection = GetComponent<SwipeDirections>();
}

void SwipeInfos::OnEnable() {
  if (swipeDirection) {
    swipeDirection->swipeGestureRecognizer.Subscribe(&subscriptions_, [this](SwipeDirection d) { OnSwipe(d); });
  }
  ui::GestureLibrary* library = ui::GestureLibrary::Current();

  tapGesture_ = std::make_shared<ui::TapGestureRecognizer>();
  tapGesture_->thresholdUnits = kMovementThresholdUnits;
  tapGesture_->sendBeginState = true;
  tapGesture_->AllowSimultaneousExecutionWithAllGestures();
  tapGesture_->view = element();
  tapGesture_->OnStateUpdated.Subscribe(&subscriptions_, [this](ui::GestureRecognizer& r) {
    // sendBeginState makes the recognizer report Began too, so the state test keeps the action to
    // the completed tap.
    if (r.state() == State::Ended && tapCallback_) tapCallback_();
  });

  longPress_ = std::make_shared<ui::LongPressGestureRecognizer>();
  longPress_->minimumDurationSeconds = durationConsiderLongTap;
  longPress_->thresholdUnits = kMovementThresholdUnits;
  longPress_->AllowSimultaneousExecutionWithAllGestures();
  longPress_->view = element();
  longPress_->OnStateUpdated.Subscribe(&subscriptions_, [this](ui::GestureRecognizer& r) {
    // Acts on Began, so the action does not wait for the finger to lift.
    if (r.state() == State::Began && longTapCallback_) longTapCallback_();
  });
  if (library) {
    library->AddGesture(tapGesture_);
    library->AddGesture(longPress_);
  }
}

void SwipeInfos::OnDisable() {
  // The library is given raw pointers to remove, so this must come before the recognizers are
  // reset.
  if (ui::GestureLibrary* library = ui::GestureLibrary::Current()) {
    if (tapGesture_) library->RemoveGesture(tapGesture_.get());
    if (longPress_) library->RemoveGesture(longPress_.get());
  }
  subscriptions_.Clear();
  tapGesture_.reset();
  longPress_.reset();
  callbackDir_.clear();
  tapCallback_ = nullptr;
  longTapCallback_ = nullptr;
}

void SwipeInfos::OnSwipe(SwipeDirection direction) {
  // A direction with no linked action stops here, before it can settle the first-use axis.
  if (!callbackDir_.contains(direction)) return;
  UiManager* manager = UiManager::Instance;
  if (FTUEAxis && (direction == SwipeDirection::Right || direction == SwipeDirection::Left)) {
    // The first horizontal swipe is taken to mean Right. Swiping Left turns inversion on, and the
    // lookup below maps that Left to Right; swiping Right turns it off and stays Right. The flag
    // is then cleared, so later swipes leave the axis alone.
    if (manager) manager->SetInvertDirection(direction == SwipeDirection::Left);
    FTUEAxis = false;
  }
  const bool invert = manager && manager->InvertDirection();
  // Inversion applies to both axes: Up and Down swap as well as Left and Right.
  const SwipeDirection mapped = invert ? Inverted(direction) : direction;
  auto it = callbackDir_.find(mapped);
  if (it != callbackDir_.end() && it->second) {
    // The action may rebuild the screen; keep it alive while it runs.
    Action action = it->second;
    action();
  }
}

}  // namespace kx
