// SIGINT and SIGTERM as a request to end the run: the handler raises a flag
// that the shell's controller reads each frame, and writes a byte to a pipe
// that a small thread of this object waits on, so a frame loop asleep until
// its next deadline is woken to read the flag (waking it is not something a
// signal handler may do itself). SIGPIPE is ignored: a reader of the event
// lines that goes away must not kill the run.
//
// Threading and ownership: one per run, made and destroyed on the frame
// thread; the handlers stay installed after it (a later signal only raises
// the flag). requested() from any thread.
#pragma once

#include <atomic>
#include <thread>

namespace kx::shell {

class StopSignals {
 public:
  StopSignals();
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // Raised by a signal since this object was made.
  static const std::atomic<bool>& requested();

 private:
  static void Watch();

  std::thread watcher_;
};

}  // namespace kx::shell
