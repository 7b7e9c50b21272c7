// ScriptedPointer: a test's finger. Each call feeds pointer samples to
// PointerInput::Current() over frames of a HeadlessDriver and returns when
// the gesture is over (the driver has stepped through it), so that the next
// line of the test sees its effects.
//
// Positions are screen pixels, y-up (geometry.h). Timing follows the
// driver's virtual clock: Drag(a, b, 0.5) at 60 frames per second is a down,
// 30 moves (one per frame, evenly along the line) and a lift.
//
//   ScriptedPointer finger(driver);
//   finger.Tap(540, 1170);
//   finger.Swipe({540, 1170}, {900, 1170});
//   finger.LongPress(540, 1170, 2.0);
//
// Several fingers at once: Play() with one track per finger.
//
// Threading: the frame thread (the test's).
#pragma once

#include <vector>

#include "platform/engine/headless_driver.h"
#include "platform/ui/layout/geometry.h"

namespace kx::ui {

class PointerInput;

// One finger's path: it goes down at the first point, moves through the
// others (linearly between them, one sample per frame) and lifts at the
// last. Times in seconds from the start of the play.
struct TrackPoint {
  double time = 0;
  Vector2 position;
};
struct PointerTrack {
  int pointerId = 0;
  std::vector<TrackPoint> points;
};

class ScriptedPointer {
 public:
  explicit ScriptedPointer(HeadlessDriver& driver, int pointerId = 0);

  // Down, lift on the next frame.
  void Tap(float x, float y);
  // Down at `from`, one move per frame towards `to` for `seconds`, lift at
  // `to` on the frame after.
  void Drag(Vector2 from, Vector2 to, double seconds);
  // A quick drag (a flick).
  void Swipe(Vector2 from, Vector2 to, double seconds = 0.15);
  // Down, held still, lifted on the first frame later than `seconds` after
  // the press (so a recognizer waiting exactly `seconds` has seen it).
  void LongPress(float x, float y, double seconds);

  // The same in pieces (each steps one frame; Hold steps as many as needed).
  void Press(Vector2 position);
  void MoveTo(Vector2 position);
  void Hold(double seconds);
  void Release();
  bool pressed() const { return pressed_; }
  Vector2 position() const { return position_; }

  // Several fingers, each with its own track, until every track has ended.
  static void Play(HeadlessDriver& driver, const std::vector<PointerTrack>& tracks);

 private:
  HeadlessDriver& driver_;
  int pointerId_;
  bool pressed_ = false;
  Vector2 position_;
};

}  // namespace kx::ui
