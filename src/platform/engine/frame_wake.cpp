#include "platform/engine/frame_wake.h"

#include <atomic>

namespace kx {
namespace {
std::atomic<void (*)()> g_waker{nullptr};
}

void WakeFrameThread() {
  if (auto waker = g_waker.load(std::memory_order_acquire)) waker();
}

void SetFrameWaker(void (*waker)()) { g_waker.store(waker, std::memory_order_release); }

}  // namespace kx
