// Drives an engine on a virtual clock: each Step() is one frame of exactly
// 1 / targetFrameRate virtual seconds, so Time (realtimeSinceStartup
// included) is deterministic. Used by tests and tools.
#pragma once

#include <functional>

#include "platform/engine/engine.h"

namespace kx {

class HeadlessDriver {
 public:
  explicit HeadlessDriver(Engine& engine) : engine_(engine) {}

  // One frame. False once the engine has quit.
  bool Step();
  // Frames until at least `seconds` of virtual time have passed (none for
  // seconds <= 0). False once the engine has quit.
  bool StepSeconds(double seconds);
  // Steps frames, sleeping about 1 ms of real time after each so that other
  // threads (sockets, workers) progress, until `condition` holds (checked
  // before the first frame and after each) or `realTimeoutSeconds` of real
  // time have passed, or the engine quits. Returns whether it held.
  bool RunUntil(const std::function<bool()>& condition, double realTimeoutSeconds);

  double frameSeconds() const;

 private:
  Engine& engine_;
};

}  // namespace kx
