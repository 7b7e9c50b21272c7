// The touch-gesture library's recognizers: each follows the touches that it
// tracks and reports its state through OnStateUpdated.
//
// States: Possible (watching; nothing recognized yet), Began (recognized and
// going on), Executing (still going on; reported on every update), Ended
// (done; the result is valid), Failed (the touches were not this gesture).
// A state is reported each time it is entered, Executing on every update.
// A touch sequence (from the first tracked touch down to the last lift)
// ends at most once with Ended or Failed; the next sequence starts again
// from Possible.
//
// Units: distances are given in centimetres on the glass ("units"),
// converted with the screen's dots per inch (GestureLibrary::pixelsPerUnit);
// speeds in centimetres per second. Positions, focus and velocity are
// screen pixels (y-up) and pixels per second.
//
// Touch counts: a recognizer tracks between minimumNumberOfTouchesToTrack
// and maximumNumberOfTouchesToTrack touches. It waits while fewer are down,
// and a touch beyond the maximum fails the sequence (a two-finger swipe is
// not a one-finger swipe).
//
// Running together: a recognizer that is about to leave Possible is refused
// while another recognizer is in Began or Executing and the two may not run
// simultaneously; it then sits out the rest of its touch sequence quietly.
// When it does start, the recognizers still in Possible that may not run
// with it sit out their sequences quietly too. AllowSimultaneousExecution
// pairs two recognizers; AllowSimultaneousExecutionWithAllGestures lets one
// run with every other.
//
// Threading: frame thread only (the library calls in from the frame).
#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "platform/engine/element.h"
#include "platform/engine/event.h"
#include "platform/engine/weak_ref.h"
#include "platform/ui/layout/geometry.h"

namespace kx::ui {

class GestureLibrary;

enum class GestureRecognizerState : int32_t {
  Possible = 1,
  Began = 2,
  Executing = 4,
  Ended = 8,
  Failed = 32,
};
const char* GestureRecognizerStateName(GestureRecognizerState state);

struct GestureTouch {
  int id = 0;
  Vector2 start;     // where it went down
  Vector2 position;  // now
  double startTime = 0;
};

class GestureRecognizer {
 public:
  GestureRecognizer();
  virtual ~GestureRecognizer();
  GestureRecognizer(const GestureRecognizer&) = delete;
  GestureRecognizer& operator=(const GestureRecognizer&) = delete;

  GestureRecognizerState state() const { return state_; }
  // Raised with the recognizer on every reported state.
  Event<GestureRecognizer&> OnStateUpdated;

  int minimumNumberOfTouchesToTrack = 1;
  int maximumNumberOfTouchesToTrack = 1;
  // When set, only touches that go down inside its rectangle are tracked.
  WeakRef<Element> view;
  // A disabled recognizer tracks nothing (and drops what it tracked).
  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);

  void AllowSimultaneousExecution(GestureRecognizer& other);
  void DisallowSimultaneousExecution(GestureRecognizer& other);
  void AllowSimultaneousExecutionWithAllGestures() { withAll_ = true; }
  void DisallowSimultaneousExecutionWithAllGestures() { withAll_ = false; }
  bool CanExecuteSimultaneously(const GestureRecognizer& other) const;

  // --- the current touches ---
  const std::vector<GestureTouch>& trackedTouches() const { return touches_; }
  // Centre of the tracked touches (the last one after they lifted).
  Vector2 focus() const { return focus_; }
  // The focus when the current touch count was reached.
  Vector2 startFocus() const { return startFocus_; }
  // focus() - startFocus().
  Vector2 deltaFromStart() const { return focus_ - startFocus_; }
  // Focus velocity over the last update, pixels per second.
  Vector2 velocity() const { return velocity_; }
  // Time (realtimeSinceStartup) at which the current touch count was reached.
  double startTime() const { return startTime_; }
  // Time of the latest update.
  double currentTime() const { return now_; }
  // Pixels per unit given by the library (0 before any touch).
  float pixelsPerUnit() const { return pixelsPerUnit_; }
  float PixelsToUnits(float pixels) const;

  // Quietly back to Possible, forgetting the touches (no report).
  void Reset();

  // --- called by the library ---
  void HandleTouchDown(int id, Vector2 position, double time, float pixelsPerUnit);
  void HandleTouchMove(int id, Vector2 position, double time, float pixelsPerUnit);
  void HandleTouchUp(int id, Vector2 position, double time, float pixelsPerUnit, bool cancelled);
  void HandleTick(double time, float pixelsPerUnit);
  bool IsTracking(int id) const;
  // Sits out the rest of the touch sequence without a report.
  void SitOut();
  bool sittingOut() const { return sittingOut_; }
  bool hasTouches() const { return !sequence_.empty(); }
  // Real seconds from `now` (realtimeSinceStartup) until a tick would act:
  // the time-out of a timed gesture. One that keeps the base Tick never
  // needs a tick; one that overrides it is ticked every frame unless it
  // says otherwise here.
  virtual double SecondsToNextTick(double now) const;

 protected:
  // A tracked touch went down (trackedTouches() includes it).
  virtual void TouchesBegan() {}
  virtual void TouchesMoved() {}
  // A tracked touch lifted (trackedTouches() no longer has it).
  virtual void TouchesEnded(bool cancelled) { (void)cancelled; }
  // Once per library update and before every sample.
  virtual void Tick() { tickIsBase_ = true; }
  // Not enabled or sitting out: ticks reach no Tick.
  bool ticksIgnored() const { return !enabled_ || sittingOut_; }
  // Seconds from `now` to `at`, never below 0.
  static double Until(double at, double now) { return at > now ? at - now : 0.0; }
  // Reset() or a new sequence: clear what the subclass keeps.
  virtual void ResetState() {}
  // The rest of the sequence is being ignored (failed, ended early or
  // excluded): drop what waits on its touches.
  virtual void SatOut() {}
  // Whether a new sequence should start from Possible (a multi-tap keeps
  // its state between taps).
  virtual bool KeepsStateBetweenSequences() const { return false; }

  // Enters and reports `state`. Leaving Possible may be refused (see
  // above); false then, and the recognizer sits out the sequence.
  bool SetState(GestureRecognizerState state);
  // Reports Failed (unless the sequence already ended) and sits out the rest.
  void Fail();
  int touchCount() const { return static_cast<int>(touches_.size()); }
  // Whether the recognizer may act on its touches now.
  bool active() const { return enabled_ && !sittingOut_; }

 private:
  friend class GestureLibrary;
  void UpdateFocus(bool restart);
  void BeginSequenceIfNeeded();

  GestureLibrary* library_ = nullptr;
  uint64_t id_;
  std::set<uint64_t> simultaneous_;
  bool withAll_ = false;
  bool enabled_ = true;
  bool tickIsBase_ = false;  // seen once the base Tick ran

  GestureRecognizerState state_ = GestureRecognizerState::Possible;
  std::vector<GestureTouch> touches_;
  std::set<int> sequence_;  // every touch of this sequence, tracked or not
  bool sittingOut_ = false;
  bool finished_ = false;  // Ended or Failed reported in this sequence
  Vector2 focus_;
  Vector2 startFocus_;
  Vector2 velocity_;
  Vector2 velocityFocus_;
  double velocityTime_ = 0;
  double startTime_ = 0;
  double now_ = 0;
  float pixelsPerUnit_ = 0;
};

}  // namespace kx::ui
