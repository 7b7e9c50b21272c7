// Installs a frame waker that counts the wake-ups other threads ask for,
// and removes it again. The waker is process-wide: one counter at a time.
#pragma once

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/engine/frame_wake.h"

namespace kx::testing {

class FrameWakeCounter {
 public:
  FrameWakeCounter() {
    Wakes().store(0);
    SetFrameWaker(&OnWake);
  }
  ~FrameWakeCounter() { SetFrameWaker(nullptr); }
  FrameWakeCounter(const FrameWakeCounter&) = delete;
  FrameWakeCounter& operator=(const FrameWakeCounter&) = delete;

  int count() const { return Wakes().load(); }

  // Polls in real time (the work runs on a thread of its own) until
  // `done()` holds; false after `seconds`.
  template <class F>
  static bool WaitFor(F done, double seconds = 10) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

 private:
  static std::atomic<int>& Wakes() {
    static std::atomic<int> wakes{0};
    return wakes;
  }
  static void OnWake() { Wakes().fetch_add(1); }
};

}  // namespace kx::testing
