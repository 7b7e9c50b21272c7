#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/engine/frame_wake.h"

#include "platform/engine/headless_driver.h"
#include "platform/engine/real_time_driver.h"

namespace kx {

double HeadlessDriver::frameSeconds() const {
  int rate = engine_.clock().targetFrameRate;
  return 1.0 / (rate > 0 ? rate : 60);
}

bool HeadlessDriver::Step() { return engine_.Frame(frameSeconds()); }

bool HeadlessDriver::StepSeconds(double seconds) {
  double elapsed = 0;
  while (elapsed + 1e-9 < seconds) {
    double frame = frameSeconds();
    if (!Step()) return false;
    elapsed += frame;
  }
  return !engine_.hasQuit();
}

bool HeadlessDriver::RunUntil(const std::function<bool()>& condition, double realTimeoutSeconds) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                           std::chrono::duration<double>(realTimeoutSeconds > 0 ? realTimeoutSeconds : 0));
  if (condition()) return true;
  while (true) {
    if (!Step()) return condition();
    if (condition()) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void RealTimeDriver::Stop() {
  stop_.store(true, std::memory_order_release);
  Wake();
}

void RealTimeDriver::Wake() {
  {
    std::lock_guard<std::mutex> lock(wakeLock_);
    woken_ = true;
  }
  wakeSignal_.notify_one();
}

void RealTimeDriver::WaitUntil(std::chrono::steady_clock::time_point when) {
  std::unique_lock<std::mutex> lock(wakeLock_);
  wakeSignal_.wait_until(lock, when, [this] { return woken_; });
  // A wake-up during the frame that follows makes the next wait return at once.
  woken_ = false;
}

void RealTimeDriver::Run() {
  using Clock = std::chrono::steady_clock;
  // Without a host's wait, the driver's own one is cut short by other
  // threads' hand-overs.
  const bool ownWait = !waitUntil;
  if (ownWait && idleSleep) SetFrameWaker([this] { Wake(); });
  auto last = Clock::now();
  auto next = last;
  bool sleptIdle = false;
  while (!stop_.load(std::memory_order_acquire)) {
    const int rate = engine_.clock().targetFrameRate;
    const double period = 1.0 / (rate > 0 ? rate : 60);
    auto now = Clock::now();
    double delta = std::chrono::duration<double>(now - last).count();
    last = now;
    if (sleptIdle && delta > period) {
      // Nothing was due while asleep: that time passed in empty frames, not
      // in a stall, so scaled time keeps up with it.
      engine_.AdvanceIdle(delta - period);
      delta = period;
    }
    sleptIdle = false;
    if (!engine_.Frame(delta)) break;
    ++framesRun_;
    next += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(period));
    now = Clock::now();
    if (next <= now) {
      // Late: start the next frame at once and pace from here, instead of
      // running the missed frames back to back.
      next = now;
      continue;
    }
    auto wakeAt = next;
    if (idleSleep) {
      double idle = engine_.SecondsToNextFrame();
      if (idle > period && idleSeconds) idle = std::min(idle, idleSeconds());
      if (idle > period) {
        idle = std::min(idle, maxIdleSeconds);
        // The deadlines count from the clock of the frame just run.
        wakeAt = std::max(next, last + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(idle)));
        sleptIdle = wakeAt > next;
      }
    }
    if (ownWait) {
      WaitUntil(wakeAt);
    } else {
      waitUntil(wakeAt);
    }
    if (sleptIdle) {
      ++idleWaits_;
      // Pacing starts again from the wake-up.
      next = std::max(next, Clock::now());
    }
  }
  if (ownWait && idleSleep) SetFrameWaker(nullptr);
}

}  // namespace kx
