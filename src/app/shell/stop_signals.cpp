#include "app/shell/stop_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/engine/frame_wake.h"
#include "platform/log/log.h"

namespace kx::shell {
namespace {

std::atomic<bool> gStopRequested{false};
// Made once and never closed, so a handler running late never writes to a
// descriptor that has been reused; -1 without one.
std::atomic<int> gWakeFd{-1};
int gReadFd = -1;

constexpr char kSignalled = 's';
constexpr char kQuit = 'q';

extern "C" void OnStopSignal(int) {
  const int saved = errno;
  gStopRequested.store(true);
  const int fd = gWakeFd.load();
  if (fd >= 0) {
    // write is async-signal-safe; a full pipe already holds a wake-up.
    [[maybe_unused]] const ssize_t n = write(fd, &kSignalled, 1);
  }
  errno = saved;
}

}  // namespace

const std::atomic<bool>& StopSignals::requested() { return gStopRequested; }

StopSignals::StopSignals() {
  gStopRequested.store(false);
  int fds[2];
  if (gWakeFd.load() < 0 && pipe2(fds, O_CLOEXEC) == 0) {
    fcntl(fds[1], F_SETFL, O_NONBLOCK);
    gReadFd = fds[0];
    gWakeFd.store(fds[1]);
  }
  if (gWakeFd.load() >= 0) {
    watcher_ = std::thread([] { Watch(); });
  } else {
    log::Warning("[StopSignals] no pipe: a stop signal is seen at the frame loop's next wake-up");
  }
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  std::signal(SIGPIPE, SIG_IGN);
}

StopSignals::~StopSignals() {
  if (!watcher_.joinable()) return;
  // A full pipe still leaves the watcher bytes to read; it stops at the quit.
  while (write(gWakeFd.load(), &kQuit, 1) < 0 && (errno == EINTR || errno == EAGAIN)) {
  }
  watcher_.join();
}

void StopSignals::Watch() {
  char byte = 0;
  for (;;) {
    const ssize_t n = read(gReadFd, &byte, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || byte == kQuit) return;
    WakeFrameThread();
  }
}

}  // namespace kx::shell
