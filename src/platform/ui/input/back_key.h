// The platform back key (Android's back button, Escape on the desktop, a
// test's Press()). The host calls Press() when the key goes down; the app
// either listens to OnPressed or asks WentDown() during the frame.
//
// Threading: frame thread only.
#pragma once

#include "platform/engine/event.h"

namespace kx::ui {

class BackKey {
 public:
  // The key went down now: OnPressed is raised at once, and WentDown() reads
  // true for the rest of this frame.
  static void Press();
  // Pressed during the current frame (of the current engine).
  static bool WentDown();
  // Raised on every press.
  static Event<>& OnPressed();
};

}  // namespace kx::ui
