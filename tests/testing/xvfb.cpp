#include "testing/xvfb.h"

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

extern char** environ;

namespace kx::testing {

bool Xvfb::Installed() { return std::filesystem::exists(kPath); }

// Xvfb picks a free display number itself (-displayfd) and writes it to the
// pipe once it accepts connections, so parallel runs and other X servers on
// the machine never collide with it.
bool Xvfb::Start(std::string& why) {
  int fds[2];
  if (pipe(fds) != 0) {
    why = "no pipe for Xvfb";
    return false;
  }
  std::string writeEnd = std::to_string(fds[1]);
  char* argv[] = {const_cast<char*>(kPath),      const_cast<char*>("-displayfd"), writeEnd.data(),
                  const_cast<char*>("-screen"),   const_cast<char*>("0"),          const_cast<char*>("1280x1024x24"),
                  const_cast<char*>("-nolisten"), const_cast<char*>("tcp"),        nullptr};
  // The server goes with the test process even when that one crashes or is
  // killed, so a failed run leaves no X server behind.
  const pid_t parent = getpid();
  pid_ = fork();
  if (pid_ == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(1);
    close(fds[0]);
    execve(kPath, argv, environ);
    _exit(127);
  }
  close(fds[1]);
  if (pid_ < 0) {
    close(fds[0]);
    why = "Xvfb did not start";
    pid_ = -1;
    return false;
  }
  // A loaded machine may take a while to bring the server up.
  std::string number;
  pollfd wait{fds[0], POLLIN, 0};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline && poll(&wait, 1, 100) >= 0) {
    if (!(wait.revents & (POLLIN | POLLHUP))) continue;
    char c = 0;
    if (read(fds[0], &c, 1) != 1 || c == '\n') break;
    number.push_back(c);
  }
  close(fds[0]);
  if (number.empty()) {
    why = "Xvfb gave no display number in 30 s";
    return false;
  }
  setenv("DISPLAY", (":" + number).c_str(), 1);
  return true;
}

Xvfb::~Xvfb() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
}

}  // namespace kx::testing
