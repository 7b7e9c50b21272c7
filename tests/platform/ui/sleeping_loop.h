// The frame loop of a host that sleeps while nothing is due, on the virtual
// clock, for tests that show a screen letting it sleep or keeping it awake.
#pragma once

#include <algorithm>

#include "platform/engine/engine.h"
#include "platform/engine/headless_driver.h"

namespace kx::ui::testing {

// Runs `seconds` of virtual time as the desktop loop runs it when it may
// sleep: whenever nothing is due within a frame, the clock jumps to the
// next deadline (at most a second) and one frame follows. Returns the
// frames run, so a test can tell a screen that slept from one kept awake.
inline int RunSleeping(Engine& engine, HeadlessDriver& driver, double seconds) {
  const double frame = driver.frameSeconds();
  int frames = 0;
  for (double left = seconds; left > 0; left -= frame, ++frames) {
    const double idle = std::min({engine.SecondsToNextFrame(), 1.0, left});
    if (idle > frame) {
      engine.AdvanceIdle(idle - frame);
      left -= idle - frame;
    }
    driver.Step();
  }
  return frames;
}

}  // namespace kx::ui::testing
