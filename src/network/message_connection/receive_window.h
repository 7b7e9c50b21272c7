// How many bytes of received messages may wait for the frame thread before
// the connection stops reading from its socket. The network thread counts
// each message in; the frame thread counts it out once handled. When the
// window is full the reader parks a resume action, which the frame thread
// runs as soon as there is room again, so TCP pushes back on the sender and
// nothing is dropped.
//
// Threading: every member is safe from any thread (one mutex). The resume
// action runs on the thread that made room, outside the lock; it should only
// post work to the reader's own thread. Shared by the connection and the
// session that drains its messages.
#pragma once

#include <cstddef>
#include <functional>
#include <mutex>

namespace kx {

class ReceiveWindow {
 public:
  explicit ReceiveWindow(size_t limitBytes) : limit_(limitBytes) {}

  // Counts a received message in. True while there is room to read on;
  // false when the window is full, in which case `resume` is kept and run
  // once Release makes room (at most one action is parked at a time).
  bool Add(size_t bytes, std::function<void()> resume);
  // Counts a handled message out.
  void Release(size_t bytes);

  size_t queuedBytes() const;
  size_t peakBytes() const;
  size_t limitBytes() const { return limit_; }
  bool parked() const;

 private:
  const size_t limit_;
  mutable std::mutex mutex_;
  size_t queued_ = 0;
  size_t peak_ = 0;
  std::function<void()> resume_;
};

}  // namespace kx
