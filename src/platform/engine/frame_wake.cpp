/*
 * Keeps one process-wide waker behind a mutex; a wake-up arriving while none is installed is
 * dropped, not remembered.
 */
#include "platform/engine/frame_wake.h"

#include <mutex>

namespace kx {
namespace {
std::mutex g_lock;
std::function<void()> g_waker;
}  // namespace

void WakeFrameThread() {
  std::lock_guard<std::mutex> lock(g_lock);
  if (g_waker) g_waker();
}

void SetFrameWaker(std::function<void()> waker) {
  std::lock_guard<std::mutex> lock(g_lock);
  g_waker = std::move(waker);
}

}  // namespace kx
