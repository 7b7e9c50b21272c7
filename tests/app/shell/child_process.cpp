/*
 * Starts a program on three pipes and gathers what it prints while the test goes on. The
 * constructor forks and execs, then one thread per output pipe runs Pump until end of file. The
 * text both threads gather is shared under mutex_; pid_, stdin_ and status_ are touched only by
 * the calling side, without a lock. Wait does the reaping, and WaitForLine and the destructor go
 * through it.
 */
#include "child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

extern char** environ;

namespace kx::shell_testing {

ChildProcess::ChildProcess(std::vector<std::string> argv, std::vector<std::string> env) {
  int in[2], out[2], err[2];
  if (pipe2(in, O_CLOEXEC) != 0) return;
  if (pipe2(out, O_CLOEXEC) != 0) return;
  if (pipe2(err, O_CLOEXEC) != 0) return;

  // Everything exec needs is built before fork.
  std::vector<std::string> environment;
  // The vector is filled completely before envp takes pointers into it, since a later push_back
  // could move the strings and leave those pointers dangling.
  for (char** e = environ; *e; ++e) environment.emplace_back(*e);
  for (auto& extra : env) environment.push_back(extra);
  std::vector<char*> args, envp;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  for (auto& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_ = fork();
  if (pid_ == 0) {
    // dup2 clears close-on-exec on the copies, so the program keeps 0, 1 and 2 while the original
    // pipe ends close at exec.
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    execve(args[0], args.data(), envp.data());
    // Reached only when execve fails. started() is still true then, and Wait reports 127. _exit
    // skips the exit handlers and stdio buffers copied from the test process.
    _exit(127);
  }
  // The parent must drop the child's ends: while it held a write end itself, Pump would never see
  // end of file and the joins would hang.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  stdin_ = in[1];
  if (pid_ < 0) {
    close(out[0]);
    close(err[0]);
    return;
  }
  outThread_ = std::thread([this, fd = out[0]] { Pump(fd, &out_, true); });
  errThread_ = std::thread([this, fd = err[0]] { Pump(fd, &err_, false); });
}

ChildProcess::~ChildProcess() {
  CloseStdin();
  if (pid_ > 0 && !status_) {
    if (!Wait(std::chrono::milliseconds(0))) {
      kill(pid_, SIGKILL);
      Wait(std::chrono::seconds(10));
    }
  }
  // Destroying a joinable std::thread terminates the process, so both are joined here unless Wait
  // already did it.
  if (outThread_.joinable()) outThread_.join();
  if (errThread_.joinable()) errThread_.join();
}

void ChildProcess::Pump(int fd, std::string* into, bool lines) {
  char buffer[4096];
  std::string pending;
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    // Taken after the blocking read and released each round, so readers of the text never wait for
    // the child to print.
    std::lock_guard<std::mutex> lock(mutex_);
    into->append(buffer, static_cast<size_t>(n));
    if (!lines) continue;
    pending.append(buffer, static_cast<size_t>(n));
    // Reads may cut lines anywhere: "ab\ncd" followed by "ef\n" gives "ab" and then "cdef".
    for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
      lines_.push_back(pending.substr(0, end));
      pending.erase(0, end + 1);
    }
  }
  if (lines && !pending.empty()) {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.push_back(pending);
  }
  close(fd);
}

std::optional<std::string> ChildProcess::WaitForLine(const std::string& fragment, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (const auto& line : lines_) {
        if (line.find(fragment) != std::string::npos) return line;
      }
    }
    // Checked after the search, so a limit of zero still looks once at the lines already read.
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    if (status_ || (pid_ > 0 && Wait(std::chrono::milliseconds(0)))) {
      // Gone: what it printed is all there will be, once the pipe drains.
      if (outThread_.joinable()) outThread_.join();
      std::lock_guard<std::mutex> lock(mutex_);
      for (const auto& line : lines_) {
        if (line.find(fragment) != std::string::npos) return line;
      }
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

bool ChildProcess::Write(const std::string& text) {
  if (stdin_ < 0) return false;
  size_t done = 0;
  // A pipe may take only part of the text, so the rest is offered again from `done`.
  while (done < text.size()) {
    const ssize_t n = write(stdin_, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

void ChildProcess::CloseStdin() {
  if (stdin_ >= 0) close(stdin_);
  stdin_ = -1;
}

void ChildProcess::Signal(int signal) {
  // Once the child is reaped its pid may belong to another process, hence the status_ check.
  if (pid_ > 0 && !status_) kill(pid_, signal);
}

std::optional<int> ChildProcess::Wait(std::chrono::milliseconds limit) {
  if (status_) return status_;
  if (pid_ <= 0) return std::nullopt;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    int raw = 0;
    const pid_t done = waitpid(pid_, &raw, WNOHANG);
    if (done == pid_) {
      // Kept because a child can be reaped only once; later calls return this value. A child
      // killed by SIGKILL (9) gives 137.
      status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
      // What it printed last is still in the pipes: read to their end, so
      // that Stdout() and Lines() hold all of it once Wait has returned.
      if (outThread_.joinable()) outThread_.join();
      if (errThread_.joinable()) errThread_.join();
      return status_;
    }
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

std::vector<std::string> ChildProcess::Lines() {
  std::lock_guard<std::mutex> lock(mutex_);
  return lines_;
}

std::string ChildProcess::Stdout() {
  std::lock_guard<std::mutex> lock(mutex_);
  return out_;
}

std::string ChildProcess::Stderr() {
  std::lock_guard<std::mutex> lock(mutex_);
  return err_;
}

}  // namespace kx::shell_testing
