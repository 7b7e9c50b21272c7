// One raw pointer sample as a backend reports it: a finger or the mouse
// going down, moving, lifting or being cancelled (the system took the touch
// away), or the mouse wheel turning.
#pragma once

#include <cstdint>

#include "platform/ui/layout/geometry.h"
#include "platform/ui/input/pointer_events.h"

namespace kx::ui {

enum class PointerPhase : int32_t { Down = 0, Move = 1, Up = 2, Cancel = 3, Scroll = 4 };

// The mouse's left button is one finger with this id (PointerEventData's
// convention: -1 left, -2 right, -3 middle); touches count from 0.
inline constexpr int kMousePointerId = -1;

struct PointerSample {
  PointerPhase phase = PointerPhase::Move;
  int pointerId = 0;
  // Screen pixels, y-up from the lower-left corner (geometry.h).
  Vector2 position;
  PointerButton button = PointerButton::Left;
  // Wheel steps for Scroll (y positive: away from the user).
  Vector2 scrollDelta;
  // Time::realtimeSinceStartup of the sample; below 0: the time of the frame
  // that processes it.
  double time = -1;
};

}  // namespace kx::ui
