// One piece of blocking work (a file read, a decode, a file write) on a
// thread of its own, with the flag a frame-thread routine polls once per
// frame; its end wakes the frame loop. Whatever the work writes must be
// read only after Done() returned true. The destructor waits for the work, so an owner being destroyed
// mid-load leaves no thread behind.
#pragma once

#include <atomic>
#include <functional>
#include <thread>
#include <utility>

#include "platform/engine/frame_wake.h"

namespace kx::ResourceLoading {

class BackgroundJob {
 public:
  BackgroundJob() = default;
  BackgroundJob(const BackgroundJob&) = delete;
  BackgroundJob& operator=(const BackgroundJob&) = delete;
  ~BackgroundJob() { Join(); }

  void Start(std::function<void()> work) {
    Join();
    done_.store(false, std::memory_order_relaxed);
    thread_ = std::thread([this, work = std::move(work)] {
      work();
      done_.store(true, std::memory_order_release);
      WakeFrameThread();
    });
  }
  bool Done() const { return done_.load(std::memory_order_acquire); }
  void Join() {
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::atomic<bool> done_{false};
  std::thread thread_;
};

}  // namespace kx::ResourceLoading
