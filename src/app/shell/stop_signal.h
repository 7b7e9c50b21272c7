// StopSignal: SIGINT and SIGTERM ask the run to end. The handler only sets
// the flag and writes a byte to a pipe (both safe inside a handler); a small
// thread waiting on that pipe wakes the frame thread, so a frame loop that
// sleeps until its next deadline sees the request at once.
//
// One per run (the handlers are process-wide): made on the frame thread
// before the engine runs, destroyed after it stopped, when the handlers
// before it are put back; the thread ends with it. requested() may be read
// from any thread.
#pragma once

#include <csignal>

#include <atomic>
#include <thread>

namespace kx::shell {

class StopSignal {
 public:
  StopSignal();
  ~StopSignal();
  StopSignal(const StopSignal&) = delete;
  StopSignal& operator=(const StopSignal&) = delete;

  static const std::atomic<bool>& requested();

 private:
  void Watch();

  // The handlers before this one's, put back when it goes.
  struct sigaction previousInt_ {};
  struct sigaction previousTerm_ {};
  int readFd_ = -1;
  int writeFd_ = -1;
  std::atomic<bool> closing_{false};
  std::thread watcher_;
};

}  // namespace kx::shell
