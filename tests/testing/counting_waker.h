// A frame waker that counts the wake-ups other threads ask for, installed
// while it lives, for tests of work handed over to the frame thread. The
// waker is process-wide: one at a time.
#pragma once

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/engine/frame_wake.h"

namespace kx::testing {

class CountingWaker {
 public:
  CountingWaker() {
    Count().store(0);
    SetFrameWaker(&Wake);
  }
  ~CountingWaker() { SetFrameWaker(nullptr); }
  CountingWaker(const CountingWaker&) = delete;
  CountingWaker& operator=(const CountingWaker&) = delete;

  static int wakes() { return Count().load(); }

  // Polls in real time (the work runs on a thread of its own) until `done()`
  // holds; false after `seconds`.
  template <class F>
  static bool WaitFor(F done, double seconds = 10) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  // Until `n` wake-ups were asked for in all.
  static bool WaitForWakes(int n, double seconds = 10) {
    return WaitFor([n] { return wakes() >= n; }, seconds);
  }
  // Until one more than `before` was asked for.
  static bool WokenSince(int before) { return WaitForWakes(before + 1); }

 private:
  static std::atomic<int>& Count() {
    static std::atomic<int> count{0};
    return count;
  }
  static void Wake() { Count().fetch_add(1); }
};

}  // namespace kx::testing
