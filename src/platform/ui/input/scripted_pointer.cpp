/*
 * Plays scripted finger movements by queuing samples on the current PointerInput and stepping the
 * headless driver so that they are processed. Press, MoveTo and Release each queue one sample and
 * run one frame; Tap and LongPress are built from them. Drag and Swipe go through Play, which
 * moves any number of tracks along one shared clock.
 */
#include "platform/ui/input/scripted_pointer.h"

#include <algorithm>
#include <cmath>

#include "platform/log/log.h"
#include "platform/ui/input/pointer_input.h"

namespace kx::ui {
namespace {

// Frame times are sums of 1/fps; a track point due "at" a frame must not be
// pushed to the next one by rounding.
constexpr double kTimeSlack = 1e-9;

PointerInput* Input() {
  PointerInput* input = PointerInput::Current();
  if (!input) log::Error("[ScriptedPointer] Play - no PointerInput: call CreateEventSystem first");
  return input;
}

// Needs at least one point, with times in ascending order. Between two points it interpolates:
// from x 0 at 0 s to x 100 at 1 s, t = 0.25 gives 25. Outside the track it holds the nearest end,
// and a span of zero jumps to the later point instead of dividing by zero.
Vector2 PositionAt(const std::vector<TrackPoint>& points, double t) {
  if (t <= points.front().time) return points.front().position;
  for (size_t i = 1; i < points.size(); ++i) {
    if (t <= points[i].time + kTimeSlack) {
      const double span = points[i].time - points[i - 1].time;
      const float f = span <= 0 ? 1.0f : static_cast<float>(std::clamp((t - points[i - 1].time) / span, 0.0, 1.0));
      return Vector2::Lerp(points[i - 1].position, points[i].position, f);
    }
  }
  return points.back().position;
}

}  // namespace

ScriptedPointer::ScriptedPointer(HeadlessDriver& driver, int pointerId) : driver_(driver), pointerId_(pointerId) {}

void ScriptedPointer::Press(Vector2 position) {
  if (PointerInput* input = Input()) input->Down(pointerId_, position);
  pressed_ = true;
  position_ = position;
  driver_.Step();
}

void ScriptedPointer::MoveTo(Vector2 position) {
  if (PointerInput* input = Input()) input->Move(pointerId_, position);
  position_ = position;
  driver_.Step();
}

void ScriptedPointer::Hold(double seconds) {
  // Rounded up to whole frames: at 60 frames a second 0.5 s is 30 frames and 0.51 s is 31. The
  // slack stops a rounding error from adding a frame, and a negative time gives none.
  const int frames = std::max(0, static_cast<int>(std::ceil(seconds / driver_.frameSeconds() - kTimeSlack)));
  for (int i = 0; i < frames; ++i) driver_.Step();
}

void ScriptedPointer::Release() {
  if (PointerInput* input = Input()) input->Up(pointerId_, position_);
  pressed_ = false;
  driver_.Step();
}

void ScriptedPointer::Tap(float x, float y) {
  Press({x, y});
  Release();
}

void ScriptedPointer::Drag(Vector2 from, Vector2 to, double seconds) {
  // With zero seconds the finger goes down in the first frame, then moves to the end and lifts in
  // the second.
  Play(driver_, {PointerTrack{pointerId_, {{0, from}, {std::max(seconds, 0.0), to}}}});
  // Play is static and knows nothing of this finger, so its state is brought up to date here.
  position_ = to;
  pressed_ = false;
}

void ScriptedPointer::Swipe(Vector2 from, Vector2 to, double seconds) { Drag(from, to, seconds); }

void ScriptedPointer::LongPress(float x, float y, double seconds) {
  Press({x, y});
  // Press() stepped the frame of the press; the lift comes strictly after
  // `seconds` have passed since it.
  const double frame = driver_.frameSeconds();
  // For 0.5 s at 60 frames a second this is 31: the loop steps 30 and Release() steps the last, so
  // the lift is processed about 0.517 s after the press.
  const int frames = static_cast<int>(std::floor(seconds / frame + kTimeSlack)) + 1;
  for (int i = 1; i < frames; ++i) driver_.Step();
  Release();
}

void ScriptedPointer::Play(HeadlessDriver& driver, const std::vector<PointerTrack>& tracks) {
  PointerInput* input = Input();
  if (!input) return;
  struct Finger {
    const PointerTrack* track;
    bool down = false;
    bool done = false;
    Vector2 last;
  };
  std::vector<Finger> fingers;
  for (const PointerTrack& t : tracks) {
    // Tracks without points are left out, since the loop below reads front() and back().
    if (!t.points.empty()) fingers.push_back(Finger{&t, false, false, t.points.front().position});
  }
  const double frame = driver.frameSeconds();
  for (int64_t step = 0;; ++step) {
    // Computed from the step count rather than summed, so rounding errors do not build up over a
    // long track.
    const double t = static_cast<double>(step) * frame;
    // A handler may have destroyed the input: look it up every frame.
    input = PointerInput::Current();
    if (!input) return;
    for (Finger& f : fingers) {
      if (f.done) continue;
      const auto& points = f.track->points;
      if (!f.down) {
        if (t + kTimeSlack >= points.front().time) {
          f.down = true;
          f.last = points.front().position;
          input->Down(f.track->pointerId, f.last);
          // A one-point track is a tap: it lifts on the next frame.
        }
        continue;
      }
      // Lifts on the first frame past the last point. If no frame fell on that point's time, the
      // extra move makes the finger reach it before lifting.
      if (t > points.back().time + kTimeSlack) {
        if (!(f.last == points.back().position)) {
          f.last = points.back().position;
          input->Move(f.track->pointerId, f.last);
        }
        input->Up(f.track->pointerId, f.last);
        f.done = true;
        continue;
      }
      const Vector2 p = PositionAt(points, t);
      // A finger at rest submits no moves.
      if (!(p == f.last)) {
        f.last = p;
        input->Move(f.track->pointerId, p);
      }
    }
    if (!driver.Step()) return;
    bool all = true;
    for (const Finger& f : fingers) all = all && f.done;
    if (all) return;
  }
}

}  // namespace kx::ui
