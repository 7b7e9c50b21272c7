// Runs an engine in real time: frames paced at Time::targetFrameRate() with
// a steady clock until the engine quits or Stop() is called. A slow frame
// makes the next one start at once, with the long real delta (deltaTime is
// capped by maximumDeltaTime); lost frames are not replayed in a burst.
// With idle sleep on, a frame after which nothing is due (the engine's
// SecondsToNextFrame and the host's own idleSeconds) is followed by one wait
// up to that deadline (at most maxIdleSeconds, so a source that forgot to
// report costs latency, never a hang); the time slept moves the clock on as
// empty frames would have. The driver's own wait is cut short by
// WakeFrameThread (installed while it runs); a host's waitUntil must be cut
// short by other threads and input itself.
//
// Threading: Run on the thread that becomes the frame thread; Stop and Wake
// from any thread.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "platform/engine/engine.h"

namespace kx {

class RealTimeDriver {
 public:
  explicit RealTimeDriver(Engine& engine) : engine_(engine) {}

  // Blocks on the calling thread, which becomes the frame thread.
  void Run();
  // From any thread: Run() returns after the current frame.
  void Stop();
  // From any thread: ends the driver's own wait for the next frame.
  void Wake();

  // How the thread waits for the next frame's start; it may return early
  // (input arrived), which starts that frame at once. By default the
  // driver's own wait, which Wake ends.
  std::function<void(std::chrono::steady_clock::time_point)> waitUntil;
  bool idleSleep = false;
  double maxIdleSeconds = 1.0;
  // The host's own deadline in real seconds (a fading overlay, a window to
  // redraw: 0); none: only the engine's counts.
  std::function<double()> idleSeconds;

  // Frames run and waits that went past the next frame time (for figures).
  int64_t framesRun() const { return framesRun_; }
  int64_t idleWaits() const { return idleWaits_; }

 private:
  void WaitUntil(std::chrono::steady_clock::time_point when);

  Engine& engine_;
  std::atomic<bool> stop_{false};
  std::mutex wakeLock_;
  std::condition_variable wakeSignal_;
  bool woken_ = false;
  int64_t framesRun_ = 0;
  int64_t idleWaits_ = 0;
};

}  // namespace kx
