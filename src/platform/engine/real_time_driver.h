// Runs an engine in real time: frames paced at Time::targetFrameRate() with
// a steady clock until the engine quits or Stop() is called. A slow frame
// makes the next one start at once, with the long real delta (deltaTime is
// capped by maximumDeltaTime); lost frames are not replayed in a burst.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>

#include "platform/engine/engine.h"

namespace kx {

class RealTimeDriver {
 public:
  explicit RealTimeDriver(Engine& engine) : engine_(engine) {}

  // Blocks on the calling thread, which becomes the frame thread.
  void Run();
  // From any thread: Run() returns after the current frame.
  void Stop() { stop_.store(true, std::memory_order_release); }

  // How the thread waits for the next frame's start; it may return early
  // (input arrived), which starts that frame at once. Sleeps by default.
  std::function<void(std::chrono::steady_clock::time_point)> waitUntil;

 private:
  Engine& engine_;
  std::atomic<bool> stop_{false};
};

}  // namespace kx
