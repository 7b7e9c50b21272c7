/*
 * Turns pointer samples into the touch bookkeeping that the gesture subclasses share. A down, move
 * or lift updates the tracked touches and their focus, then calls TouchesBegan, TouchesMoved or
 * TouchesEnded, where a subclass judges them and reports through SetState or Fail. Two records are
 * kept: touches_ holds what is measured, while sequence_ holds the fingers still down, measured or
 * not, so that a recognizer sitting out stays quiet until the last one lifts.
 */
#include "platform/ui/gestures/gesture_recognizer.h"

#include <algorithm>
#include <atomic>
#include <limits>

#include "platform/ui/gestures/gesture_library.h"

namespace kx::ui {
namespace {
// Pairs are stored as ids, not pointers, so a destroyed recognizer leaves behind only a number
// that no later one receives.
std::atomic<uint64_t> g_nextId{1};
}

const char* GestureRecognizerStateName(GestureRecognizerState state) {
  switch (state) {
    case GestureRecognizerState::Possible: return "Possible";
    case GestureRecognizerState::Began: return "Began";
    case GestureRecognizerState::Executing: return "Executing";
    case GestureRecognizerState::Ended: return "Ended";
    case GestureRecognizerState::Failed: return "Failed";
  }
  return "?";
}

GestureRecognizer::GestureRecognizer() : id_(g_nextId.fetch_add(1)) {}
GestureRecognizer::~GestureRecognizer() = default;

void GestureRecognizer::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  if (!enabled) Reset();
}

void GestureRecognizer::AllowSimultaneousExecution(GestureRecognizer& other) {
  if (&other == this) return;
  // Stored on both sides, which lets CanExecuteSimultaneously look in one set only.
  simultaneous_.insert(other.id_);
  other.simultaneous_.insert(id_);
}

void GestureRecognizer::DisallowSimultaneousExecution(GestureRecognizer& other) {
  simultaneous_.erase(other.id_);
  other.simultaneous_.erase(id_);
}

bool GestureRecognizer::CanExecuteSimultaneously(const GestureRecognizer& other) const {
  return withAll_ || other.withAll_ || simultaneous_.count(other.id_) > 0;
}

float GestureRecognizer::PixelsToUnits(float pixels) const {
  // Before the library has given a scale every distance reads as 0. At 160 pixels per unit, 80
  // pixels are 0.5 units.
  return pixelsPerUnit_ > 0 ? pixels / pixelsPerUnit_ : 0.0f;
}

void GestureRecognizer::Reset() {
  touches_.clear();
  sequence_.clear();
  sittingOut_ = false;
  finished_ = false;
  state_ = GestureRecognizerState::Possible;
  velocity_ = {};
  ResetState();
}

void GestureRecognizer::SitOut() {
  // state_ stays as it was: an ended gesture still reads Ended, an excluded one Possible.
  sittingOut_ = true;
  touches_.clear();
  SatOut();
}

bool GestureRecognizer::IsTracking(int id) const {
  return std::any_of(touches_.begin(), touches_.end(), [id](const GestureTouch& t) { return t.id == id; });
}

void GestureRecognizer::BeginSequenceIfNeeded() {
  // Can still be set with no finger down, when a Tick between two sequences called Fail.
  sittingOut_ = false;
  finished_ = false;
  const bool final = state_ == GestureRecognizerState::Ended || state_ == GestureRecognizerState::Failed;
  if (!KeepsStateBetweenSequences() || final) {
    state_ = GestureRecognizerState::Possible;
    ResetState();
  }
}

void GestureRecognizer::UpdateFocus(bool restart) {
  if (!touches_.empty()) {
    Vector2 sum;
    for (const GestureTouch& t : touches_) sum += t.position;
    focus_ = sum / static_cast<float>(touches_.size());
  }
  if (restart) {
    // A changed touch count moves the focus by itself: a finger at x 300 joining one at 100 shifts
    // it from 100 to 200. Measuring afresh keeps that jump from counting as movement.
    startFocus_ = focus_;
    startTime_ = now_;
    velocity_ = {};
    velocityFocus_ = focus_;
    velocityTime_ = now_;
  } else if (now_ > velocityTime_) {
    // Samples with equal times leave the velocity alone, which also avoids dividing by zero; their
    // movement counts once time advances. From x 100 at 1.0 s, through 110 at 1.0 s, to 130 at 1.1
    // s gives 300 pixels per second.
    velocity_ = (focus_ - velocityFocus_) / static_cast<float>(now_ - velocityTime_);
    velocityFocus_ = focus_;
    velocityTime_ = now_;
  }
}

void GestureRecognizer::HandleTouchDown(int id, Vector2 position, double time, float pixelsPerUnit) {
  if (!enabled_) return;
  now_ = time;
  pixelsPerUnit_ = pixelsPerUnit;
  if (sequence_.empty()) BeginSequenceIfNeeded();
  // Recorded even while sitting out, since the sequence must last until this finger lifts too.
  sequence_.insert(id);
  if (sittingOut_) return;
  if (touchCount() >= maximumNumberOfTouchesToTrack) {
    Fail();
    return;
  }
  touches_.push_back({id, position, position, time});
  UpdateFocus(true);
  TouchesBegan();
}

void GestureRecognizer::HandleTouchMove(int id, Vector2 position, double time, float pixelsPerUnit) {
  if (!enabled_ || !sequence_.count(id)) return;
  now_ = time;
  pixelsPerUnit_ = pixelsPerUnit;
  if (sittingOut_) return;
  auto it = std::find_if(touches_.begin(), touches_.end(), [id](const GestureTouch& t) { return t.id == id; });
  if (it == touches_.end()) return;
  it->position = position;
  UpdateFocus(false);
  TouchesMoved();
}

void GestureRecognizer::HandleTouchUp(int id, Vector2 position, double time, float pixelsPerUnit, bool cancelled) {
  if (!sequence_.count(id)) return;
  now_ = time;
  pixelsPerUnit_ = pixelsPerUnit;
  sequence_.erase(id);
  if (enabled_ && !sittingOut_) {
    auto it = std::find_if(touches_.begin(), touches_.end(), [id](const GestureTouch& t) { return t.id == id; });
    if (it != touches_.end()) {
      // The lifted touch counts in the focus one last time, then leaves the list before
      // TouchesEnded. A subclass therefore sees the final focus but a touchCount() already one
      // lower.
      it->position = position;
      UpdateFocus(false);
      touches_.erase(it);
      TouchesEnded(cancelled);
      // The remaining touches make a new focus to measure from.
      if (!touches_.empty() && !sittingOut_) UpdateFocus(true);
    }
  }
  if (sequence_.empty()) {
    // Ticks get through again from here, which a multi-tap needs to time the gap between taps. The
    // final state stays readable until the next first touch.
    sittingOut_ = false;
    touches_.clear();
  }
}

double GestureRecognizer::SecondsToNextTick(double now) const {
  (void)now;
  // Whether Tick is overridden shows only after one has run, so the answer is 0 until then.
  return ticksIgnored() || tickIsBase_ ? std::numeric_limits<double>::infinity() : 0.0;
}

void GestureRecognizer::HandleTick(double time, float pixelsPerUnit) {
  if (!enabled_) return;
  if (time > now_) now_ = time;
  pixelsPerUnit_ = pixelsPerUnit;
  if (!sittingOut_) Tick();
}

bool GestureRecognizer::SetState(GestureRecognizerState state) {
  const bool starting = state_ == GestureRecognizerState::Possible && state != GestureRecognizerState::Possible &&
                        state != GestureRecognizerState::Failed;
  // Going straight from Possible to Ended also needs permission. After a refusal nothing is
  // reported and the state remains Possible.
  if (starting && library_ && !library_->RequestStart(*this)) {
    SitOut();
    return false;
  }
  state_ = state;
  if (state == GestureRecognizerState::Ended || state == GestureRecognizerState::Failed) finished_ = true;
  OnStateUpdated.Raise(*this);
  return true;
}

void GestureRecognizer::Fail() {
  // After an Ended in this sequence, only the sitting out below still happens.
  if (!finished_) {
    state_ = GestureRecognizerState::Failed;
    finished_ = true;
    OnStateUpdated.Raise(*this);
  }
  SitOut();
}

}  // namespace kx::ui
