// Tap: the touches go down and lift again quickly without moving far.
//
// Ended when the last tracked touch lifts within thresholdSeconds of going
// down, no touch having moved more than thresholdUnits; with
// numberOfTapsRequired above 1, each further tap must come down within
// thresholdSeconds of the previous lift and within thresholdUnits of the
// first tap. Failed otherwise (at the lift, the long hold or the move).
// With sendBeginState the first touch down reports Began (a pressed look
// can follow it); otherwise the only reports are Ended and Failed.
#pragma once

#include "platform/ui/gestures/gesture_recognizer.h"

namespace kx::ui {

class TapGestureRecognizer : public GestureRecognizer {
 public:
  int numberOfTapsRequired = 1;
  float thresholdSeconds = 0.5f;
  float thresholdUnits = 0.3f;  // centimetres
  bool sendBeginState = false;

  // Where the taps happened (the focus of the first).
  Vector2 tapLocation() const { return location_; }
  int tapCount() const { return taps_; }

  // A tap held, or a multi-tap between its taps: when it times out.
  double SecondsToNextTick(double now) const override;

 protected:
  void TouchesBegan() override;
  void TouchesMoved() override;
  void TouchesEnded(bool cancelled) override;
  void Tick() override;
  void ResetState() override;
  void SatOut() override { ResetState(); }
  bool KeepsStateBetweenSequences() const override { return taps_ > 0; }

 private:
  bool MovedTooFar() const;

  int taps_ = 0;            // completed taps of this gesture
  bool pressing_ = false;   // a tap is down
  double pressTime_ = 0;
  double liftTime_ = 0;
  Vector2 location_;
};

}  // namespace kx::ui
