// A frame waker that counts its calls, installed for one test: work handed
// over by another thread must wake the frame thread.
#pragma once

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/engine/frame_wake.h"

namespace kx::shell::testing {

class CountingWaker {
 public:
  CountingWaker() { SetFrameWaker(&Count); }
  ~CountingWaker() { SetFrameWaker(nullptr); }
  CountingWaker(const CountingWaker&) = delete;
  CountingWaker& operator=(const CountingWaker&) = delete;

  static int wakes() { return calls().load(); }
  // Whether the count passes `before` within a few seconds of real time.
  static bool WokenSince(int before) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (wakes() == before && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return wakes() > before;
  }

 private:
  static std::atomic<int>& calls() {
    static std::atomic<int> count{0};
    return count;
  }
  static void Count() { calls().fetch_add(1); }
};

}  // namespace kx::shell::testing
