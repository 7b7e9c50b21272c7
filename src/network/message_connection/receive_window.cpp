/*
 * Add counts bytes up and parks the resume action at the limit; the Release that brings the count
 * below it takes the action out and runs it once.
 */
#include "network/message_connection/receive_window.h"

#include <algorithm>
#include <utility>

namespace kx {

bool ReceiveWindow::Add(size_t bytes, std::function<void()> resume) {
  std::lock_guard<std::mutex> lock(mutex_);
  queued_ += bytes;
  peak_ = std::max(peak_, queued_);
  // The message stays counted even when full: limit 100, 90 queued, adding 20 gives 110 and parks.
  if (queued_ < limit_) return true;
  resume_ = std::move(resume);
  return false;
}

void ReceiveWindow::Release(size_t bytes) {
  std::function<void()> resume;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Clamped so that the unsigned count stops at zero instead of wrapping.
    queued_ -= std::min(bytes, queued_);
    if (resume_ && queued_ < limit_) resume = std::exchange(resume_, nullptr);
  }
  // Called after unlocking, as an action that calls Add would deadlock on mutex_.
  if (resume) resume();
}

size_t ReceiveWindow::queuedBytes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return queued_;
}

size_t ReceiveWindow::peakBytes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return peak_;
}

bool ReceiveWindow::parked() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<bool>(resume_);
}

}  // namespace kx
