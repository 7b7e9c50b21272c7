// The run itself, on the frame thread: starts the connection or the
// discovery the command line asked for, takes the screenshot when its time
// comes, and ends the run when it is over. Ending closes a live session
// first (status 1001), waiting a little for the console's answer, so that
// the console sees a phone that left rather than one that vanished.
//
// A headless run is over after --for, on a stop request (a signal), when
// the session it asked for has ended, when a discovery that connects to
// nothing has reported, when a screenshot was its only job, or when its
// script has been played (or a step of it failed: exit status 3). A windowed
// run ends when the window closes (or after --for, or on a stop request).
#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <string>

#include "app/shell/shell_options.h"
#include "app/shell/start_scene.h"
#include "network/console/console_server.h"
#include "network/message_connection/close_event_args.h"
#include "platform/engine/component.h"

namespace kx::shell {

class SessionEventPrinter;
class ScriptPlayer;

class ShellController : public Component {
 public:
  struct Hooks {
    // Writes the screenshot; false when it could not be written.
    std::function<bool()> takeScreenshot;
    // Set from any thread (a signal handler) to end the run; whoever sets
    // it wakes the frame thread.
    const std::atomic<bool>* stopRequested = nullptr;
    // Prints the events (with --events).
    SessionEventPrinter* printer = nullptr;
    // Receives ExitStatus() when the controller goes (with the engine), so
    // that the status outlives it.
    int* exitStatus = nullptr;
    // Plays --script (its end ends the run).
    ScriptPlayer* player = nullptr;
  };

  ShellController(ShellOptions options, StartScene scene, std::optional<ConsoleServer> console, Hooks hooks);

  // What the run achieved, for the exit status.
  bool sessionEstablished() const { return established_; }
  bool discoveryReported() const { return discoveryReported_; }
  size_t consolesFound() const { return consolesFound_; }
  bool failed() const { return failed_; }
  bool quitting() const { return quitting_; }
  // 0, 1, 2 or 3 as the usage text says.
  int ExitStatus() const;

  // Ends the run (closing a live session first).
  void RequestEnd(const std::string& why);
  // A step of the script failed: the run ends with status 3.
  void ScriptFailed();
  bool scriptFailed() const { return scriptFailed_; }

  // Until the next of its times (--for, the screenshot, the close wait).
  double IdleSeconds() const override;

 protected:
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void OnDiscoveryCompleted(const std::vector<ConsoleServer>& consoles);
  // A headless run that got no session says why, in one line on stderr.
  void ExplainFailure(const CloseEventArgs& detail) const;
  double Now() const;
  bool ScreenshotPending() const;
  // Whether the script this run was for has been played.
  bool ScriptOver() const;
  bool SessionClosed() const;

  ShellOptions options_;
  StartScene scene_;
  std::optional<ConsoleServer> console_;
  Hooks hooks_;

  double startTime_ = 0;
  bool established_ = false;
  bool connectStarted_ = false;
  bool discoveryReported_ = false;
  size_t consolesFound_ = 0;
  bool screenshotDone_ = false;
  bool failed_ = false;
  bool scriptFailed_ = false;
  bool quitting_ = false;
  bool failureExplained_ = false;
  double quitStartedAt_ = 0;
  std::optional<std::string> pendingEnd_;
};

}  // namespace kx::shell
