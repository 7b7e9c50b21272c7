// How long the frame loop may sleep before a deadline on the scaled frame
// clock (Time::time) comes due.
#pragma once

#include <limits>

namespace kx {

// Real seconds from `scaledNow` to `scaledDeadline` at `timeScale`: 0 once
// it has passed; infinity at a zero scale, as scaled time then stands still
// (the change of scale is a frame of its own).
inline double RealSecondsUntil(double scaledDeadline, double scaledNow, double timeScale) {
  const double left = scaledDeadline - scaledNow;
  if (!(left > 0)) return 0;
  return timeScale > 0 ? left / timeScale : std::numeric_limits<double>::infinity();
}

}  // namespace kx
