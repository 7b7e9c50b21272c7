#include <chrono>
#include <thread>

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

void RealTimeDriver::Run() {
  using Clock = std::chrono::steady_clock;
  auto last = Clock::now();
  auto next = last;
  while (!stop_.load(std::memory_order_acquire)) {
    auto now = Clock::now();
    double delta = std::chrono::duration<double>(now - last).count();
    last = now;
    if (!engine_.Frame(delta)) break;
    int rate = engine_.clock().targetFrameRate;
    next += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / (rate > 0 ? rate : 60)));
    now = Clock::now();
    if (next <= now) {
      // Late: start the next frame at once and pace from here, instead of
      // running the missed frames back to back.
      next = now;
    } else if (waitUntil) {
      waitUntil(next);
    } else {
      std::this_thread::sleep_until(next);
    }
  }
}

}  // namespace kx
