// Swipe: the tracked touches move far and fast enough along one axis.
//
// A swipe qualifies on an update when its focus has moved at least
// minimumDistanceUnits from where the touches started, at an average speed
// of at least minimumSpeedUnits since then, and the end direction is known
// (and is `direction` unless that is Any).
//
// End modes:
//   EndImmediately    Ended as soon as it qualifies (the rest of the touch is
//                     ignored); Failed at the lift when it never did.
//   EndContinuously   Began when it qualifies, Executing on every move after
//                     that, Ended at the lift; Failed at the lift when it
//                     never qualified. Long swipes and repeats need this.
//   EndWhenTouchEnds  judged once, at the lift: Ended or Failed.
//
// End direction: by default the axis on which the focus moved most from its
// start, undetermined (Any) while the larger displacement is less than
// directionThreshold times the smaller; y-up, so a downward swipe has a
// negative vertical displacement. endDirectionComputation replaces this
// rule; it returns Any for "not yet". Once the swipe has begun, an Any keeps
// the last direction, and with failOnDirectionChange a different direction
// fails it.
//
// continuousEndDirection switches to the rule for swipes that run on while
// the finger is held: the axis is the one of the larger velocity of the
// last update (undetermined while the ratio of the larger to the smaller is
// below a directionThreshold above 1), the sign that of the focus
// displacement from its start, in whole pixels. A finger at rest (no
// velocity) gives no direction, so a held swipe keeps the one it had.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/ui/gestures/gesture_recognizer.h"

namespace kx::ui {

enum class SwipeGestureRecognizerDirection : int32_t { Left = 0, Right = 1, Down = 2, Up = 3, Any = 4 };
const char* SwipeDirectionName(SwipeGestureRecognizerDirection direction);

enum class SwipeGestureRecognizerEndMode : int32_t { EndImmediately = 0, EndContinuously = 1, EndWhenTouchEnds = 2 };

class SwipeGestureRecognizer : public GestureRecognizer {
 public:
  using Direction = SwipeGestureRecognizerDirection;
  using EndDirectionFunction = std::function<Direction(const SwipeGestureRecognizer&)>;

  // The direction accepted; Any accepts all four.
  Direction direction = Direction::Any;
  float minimumDistanceUnits = 0.5f;  // centimetres
  float minimumSpeedUnits = 3.0f;     // centimetres per second
  float directionThreshold = 1.5f;
  SwipeGestureRecognizerEndMode endMode = SwipeGestureRecognizerEndMode::EndImmediately;
  bool failOnDirectionChange = false;
  // Null: DefaultEndDirection (or ContinuousEndDirection when set below).
  EndDirectionFunction endDirectionComputation;
  bool continuousEndDirection = false;

  // The direction of the current (or last) swipe; Any until known.
  Direction endDirection() const { return endDirection_; }
  // Distance of the focus from its start, in units, and the average speed
  // since the start, in units per second.
  float distanceUnits() const;
  float speedUnits() const;

  static Direction DefaultEndDirection(const SwipeGestureRecognizer& swipe);
  static Direction ContinuousEndDirection(const SwipeGestureRecognizer& swipe);

 protected:
  void TouchesBegan() override;
  void TouchesMoved() override;
  void TouchesEnded(bool cancelled) override;
  void ResetState() override { endDirection_ = Direction::Any; }

 private:
  Direction Compute() const;
  bool Qualifies(Direction d) const;
  // Takes a newly computed direction while running; false when it failed.
  bool Follow(Direction d);

  Direction endDirection_ = Direction::Any;
};

}  // namespace kx::ui
