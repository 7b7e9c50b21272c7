// Time: the current engine's clock, read by any frame-thread code.
// Every value is fixed for the whole frame (taken when the frame begins).
// Without an engine every read gives 0 and writes are ignored.
//
// Under HeadlessDriver all of it is virtual, including
// realtimeSinceStartup; under RealTimeDriver the real values are measured
// with a steady clock.
#pragma once

#include <cstdint>

namespace kx {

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
