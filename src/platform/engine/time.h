// Time: the current engine's clock, read by any frame-thread code.
// Every value is fixed for the whole frame (taken when the frame begins).
// Without an engine every read gives 0 and writes are ignored.
//
// Under HeadlessDriver all of it is virtual, including
// realtimeSinceStartup; under RealTimeDriver the real values are measured
// with a steady clock.
#pragma once

#include <cstdint>
#include <limits>

namespace kx {

// Real seconds from the scaled time `scaledNow` until `scaledDeadline` at
// `timeScale`, for a frame loop that sleeps to its next deadline: 0 once it
// has passed; infinity at a zero scale, as scaled time then stands still
// (whatever changes the scale runs in a frame of its own).
inline double RealSecondsUntil(double scaledDeadline, double scaledNow, double timeScale) {
  const double left = scaledDeadline - scaledNow;
  if (!(left > 0)) return 0;
  return timeScale > 0 ? left / timeScale : std::numeric_limits<double>::infinity();
}

class Time {
 public:
  // Scaled duration of this frame, at most maximumDeltaTime().
  static double deltaTime();
  // Real duration of this frame (not scaled, not capped).
  static double unscaledDeltaTime();
  // Sum of deltaTime() since the engine began.
  static double time();
  // Sum of unscaledDeltaTime() since the engine began.
  static double realtimeSinceStartup();
  // Frames begun so far; the first frame is 1, before it 0.
  static int64_t frameCount();

  static int targetFrameRate();
  static void SetTargetFrameRate(int framesPerSecond);  // <= 0: 60
  static double timeScale();
  static void SetTimeScale(double scale);  // negative: 0
  static double maximumDeltaTime();
  static void SetMaximumDeltaTime(double seconds);
};

}  // namespace kx
