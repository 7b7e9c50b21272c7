/*
 * Carries SIGINT and SIGTERM from a process-wide handler to the frame thread by way of a flag, a
 * pipe and a watcher thread. The handler has no object to work on, so the flag and the pipe's
 * write end are globals, which the constructor prepares before it installs the handler. The
 * destructor puts the old handlers back first and closes the pipe after the watcher has been
 * joined.
 */
#include "app/shell/stop_signal.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/engine/frame_wake.h"
#include "platform/log/log.h"

namespace kx::shell {
namespace {

std::atomic<bool> gStopRequested{false};
// The pipe's write end while a StopSignal lives, else -1.
std::atomic<int> gStopPipe{-1};

extern "C" void OnStopSignal(int) {
  // The interrupted code may be about to read errno, which the write below can change.
  const int savedErrno = errno;
  gStopRequested.store(true);
  const int fd = gStopPipe.load();
  if (fd >= 0) {
    const char byte = 1;
    // A full pipe already holds a wake-up.
    [[maybe_unused]] const ssize_t n = write(fd, &byte, 1);
  }
  errno = savedErrno;
}

}  // namespace

StopSignal::StopSignal() {
  gStopRequested.store(false);
  int fds[2];
  // Non-blocking at both ends: the handler must not wait on a full pipe, and the watcher's
  // draining loop ends when a read finds nothing left.
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
    readFd_ = fds[0];
    writeFd_ = fds[1];
    gStopPipe.store(writeFd_);
    watcher_ = std::thread([this] { Watch(); });
  } else {
    // The flag still works; a sleeping loop then sees it at its next frame.
    log::Warning("[StopSignal] StopSignal - No pipe for the stop signal; it is seen at the next frame");
  }
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, &previousInt_);
  sigaction(SIGTERM, &action, &previousTerm_);
}

StopSignal::~StopSignal() {
  sigaction(SIGINT, &previousInt_, nullptr);
  sigaction(SIGTERM, &previousTerm_, nullptr);
  gStopPipe.store(-1);
  if (watcher_.joinable()) {
    // Set before the byte is written, so the watcher finds it when it wakes.
    closing_.store(true);
    const char byte = 0;
    [[maybe_unused]] const ssize_t n = write(writeFd_, &byte, 1);
    watcher_.join();
  }
  if (readFd_ >= 0) close(readFd_);
  if (writeFd_ >= 0) close(writeFd_);
}

const std::atomic<bool>& StopSignal::requested() { return gStopRequested; }

void StopSignal::Watch() {
  while (!closing_.load()) {
    pollfd p{readFd_, POLLIN, 0};
    const int ready = poll(&p, 1, -1);
    if (ready < 0 && errno != EINTR) return;
    if (ready <= 0) continue;
    char buffer[64];
    while (read(readFd_, buffer, sizeof buffer) > 0) {
    }
    // The destructor's byte arrives here as well; without a stop request it wakes nobody.
    if (gStopRequested.load()) WakeFrameThread();
  }
}

}  // namespace kx::shell
