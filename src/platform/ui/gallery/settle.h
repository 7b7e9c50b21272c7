// Waiting for a screen to finish appearing before it is pictured: frames run
// on the virtual clock until nothing below the root moves any more (no
// tween of an active component, no tint fade, every animator at rest) for a
// few frames in a row, rather than for a fixed time that a slow fade
// outlasts.
//
// Frame thread only.
#pragma once

#include <string>
#include <vector>

#include "platform/engine/element.h"
#include "platform/engine/headless_driver.h"

namespace kx::ui {

// What still moves at or below `root`, one line each ("3 tweens",
// "tint fade of Root/Button", "Animator on Root/Layer in state Fade_In");
// empty when all is still.
std::vector<std::string> MovingParts(const Element* root);

struct SettleLimits {
  // Frames always run first, so that Start and the first Updates can begin
  // their animations.
  int minFrames = 2;
  // Frames in a row with nothing moving that count as settled.
  int stillFrames = 3;
  // Virtual seconds after which a picture is taken anyway.
  double maxSeconds = 10.0;
};

// Steps `driver` until MovingParts(root) is empty or the limit is reached.
// Returns whether everything settled; otherwise logs, naming `what`, the
// parts that were still moving.
bool StepUntilSettled(HeadlessDriver& driver, const Element* root, const std::string& what,
                      const SettleLimits& limits = {});

}  // namespace kx::ui
