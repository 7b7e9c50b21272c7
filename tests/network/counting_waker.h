// Counts the frame-loop wake-ups asked for while it lives, for tests of work
// that other threads hand to the frame thread. One at a time: the waker is
// process-wide.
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

  int wakes() const { return Count().load(); }
  // Waits in real time until `n` wake-ups were asked for.
  bool WaitForWakes(int n, double seconds = 10) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (wakes() < n) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

 private:
  static std::atomic<int>& Count() {
    static std::atomic<int> count{0};
    return count;
  }
  static void Wake() { Count().fetch_add(1); }
};

}  // namespace kx::testing
