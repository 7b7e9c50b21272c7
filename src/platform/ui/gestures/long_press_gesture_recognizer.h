// Long press: the touches stay down, without moving more than
// thresholdUnits, for minimumDurationSeconds. Began then (while still held),
// Executing on every move after that, Ended at the lift. Failed when the
// touch moves too far or lifts before the duration.
#pragma once

#include "platform/ui/gestures/gesture_recognizer.h"

namespace kx::ui {

class LongPressGestureRecognizer : public GestureRecognizer {
 public:
  float minimumDurationSeconds = 0.6f;
  float thresholdUnits = 0.35f;  // centimetres

  // Held and waiting: the moment the hold has lasted long enough.
  double SecondsToNextTick(double now) const override;

 protected:
  void TouchesBegan() override;
  void TouchesMoved() override;
  void TouchesEnded(bool cancelled) override;
  void Tick() override;
  void ResetState() override { waiting_ = false; }
  void SatOut() override { waiting_ = false; }

 private:
  bool waiting_ = false;  // down with the full touch count, not yet begun
  double pressTime_ = 0;
};

}  // namespace kx::ui
