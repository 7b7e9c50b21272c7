// kx-service-emulator: the controller service and push back-end of the phone
// app, served on loopback for tests and manual runs.
#include <signal.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "service_emulator/command_line.h"
#include "service_emulator/service_emulator.h"

namespace {

using kx::service_emulator::CommandLine;
using kx::service_emulator::ServiceEmulator;

// Returns when SIGINT or SIGTERM arrives or the time is up (seconds <= 0:
// no time limit).
void WaitForEnd(const sigset_t& signals, double seconds) {
  // The deadline is fixed once, so waking early and waiting again does not lengthen the total
  // time.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (true) {
    if (seconds <= 0) {
      int received = 0;
      if (sigwait(&signals, &received) == 0) return;
      // sigwait reported an error instead of a signal, so the wait starts over.
      continue;
    }
    auto left = deadline - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) return;
    // The time left is held as a floating-point count and has to become whole nanoseconds before
    // it is split: 2.5 seconds turn into 2500000000, then 2 s and 500000000 ns.
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
    timespec wait{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
    int result = sigtimedwait(&signals, nullptr, &wait);
    if (result > 0) return;
    // EAGAIN means that the time ran out. Other errors, such as EINTR, go round again with the
    // remaining time worked out anew.
    if (result < 0 && errno == EAGAIN) return;
  }
}

}  // namespace

// Exits with 2 for an unusable command line, 1 when the server cannot start or the record cannot
// be written, and 0 otherwise.
int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  auto line = kx::service_emulator::ParseCommandLine(args, &error);
  if (!line) {
    std::fprintf(stderr, "kx-service-emulator: %s\n%s", error.c_str(), kx::service_emulator::UsageText().c_str());
    return 2;
  }
  if (line->help) {
    std::fputs(kx::service_emulator::UsageText().c_str(), stdout);
    return 0;
  }

  // Blocked before the server thread starts, so that only sigwait sees them.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  // New threads inherit this mask, which is why it has to be set ahead of Start.
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  // Writing to a connection the peer has closed would otherwise end the process; ignored, the
  // write just fails with an error.
  signal(SIGPIPE, SIG_IGN);

  ServiceEmulator emulator(line->options);
  if (!emulator.Start(&error)) {
    std::fprintf(stderr, "kx-service-emulator: %s\n", error.c_str());
    return 1;
  }
  std::string url = emulator.BaseUrl();
  // BaseUrl ends in a slash, which is dropped for the printed address.
  url.pop_back();
  std::printf("listening on %s\n", url.c_str());
  if (!line->options.certOut.empty()) std::printf("certificate written to %s\n", line->options.certOut.c_str());
  // Output to a pipe is buffered in full, so without the flush a script waiting for the address
  // would see nothing while the program waits.
  std::fflush(stdout);

  WaitForEnd(signals, line->forSeconds);
  // Stop joins the server thread, so the request log can no longer grow while it is written out
  // below.
  emulator.Stop();

  if (!line->recordFile.empty()) {
    std::ofstream out(line->recordFile, std::ios::binary | std::ios::trunc);
    out << LightJSON::JSON::Stringify(emulator.RequestsJson()) << "\n";
    if (!out.flush()) {
      std::fprintf(stderr, "kx-service-emulator: cannot write %s\n", line->recordFile.c_str());
      return 1;
    }
  }
  return 0;
}
