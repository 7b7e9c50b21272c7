// A program run by a test: its stdout read line by line as it comes, its
// stderr kept for failure messages, stdin left open for commands, and the
// process killed (then reaped) if the test leaves it running.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kx::shell_testing {

class ChildProcess {
 public:
  // `argv[0]` is the program's path. `env` entries ("NAME=value") are added
  // to the test's environment.
  ChildProcess(std::vector<std::string> argv, std::vector<std::string> env = {});
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return pid_ > 0; }

  // The first stdout line (from the start) that contains `fragment`, waiting
  // up to `limit` for it.
  std::optional<std::string> WaitForLine(const std::string& fragment, std::chrono::milliseconds limit);
  // Writes to the child's stdin; CloseStdin ends it.
  bool Write(const std::string& text);
  void CloseStdin();
  // Sends `signal`.
  void Signal(int signal);
  // The exit status (128 + signal when killed), waiting up to `limit`, with
  // all it printed read by then;
  // none when it is still running then.
  std::optional<int> Wait(std::chrono::milliseconds limit);

  std::vector<std::string> Lines();
  std::string Stdout();
  std::string Stderr();

 private:
  void Pump(int fd, std::string* into, bool lines);

  pid_t pid_ = -1;
  int stdin_ = -1;
  std::optional<int> status_;
  std::mutex mutex_;
  std::string out_;
  std::string err_;
  std::vector<std::string> lines_;
  std::thread outThread_;
  std::thread errThread_;
};

}  // namespace kx::shell_testing
