/*
 * Starts the session or discovery a run was asked for, watches for the reasons to end it, and
 * quits the engine once the session is closed. Event handlers mostly just set flags and
 * pendingEnd_; Update turns these into RequestEnd, which starts the close, and later frames wait
 * for it before calling Quit. IdleSeconds tells the driver how long it may sleep, so it has to
 * cover the conditions Update acts on. ExitStatus is worked out from the flags and handed over in
 * OnDestroy.
 */
#include "app/shell/shell_controller.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <utility>

#include "app/shell/discovery_table.h"
#include "app/shell/script_player.h"
#include "app/shell/session_event_printer.h"
#include "network/session/console_network_manager.h"
#include "platform/engine/engine.h"
#include "platform/log/log.h"

namespace kx::shell {

ShellController::ShellController(ShellOptions options, StartScene scene, std::optional<ConsoleServer> console,
                                 Hooks hooks)
    : options_(std::move(options)), scene_(scene), console_(std::move(console)), hooks_(std::move(hooks)) {}

// The start, the deadlines and the idle time are all taken from this one clock and can be
// subtracted from each other.
double ShellController::Now() const { return engine().clock().realtimeSinceStartup; }

// Subscribes before it connects or discovers, so that an event raised during those calls is not
// missed.
void ShellController::Start() {
  startTime_ = Now();
  ConsoleNetworkManager* session = scene_.session;
  if (hooks_.printer && session) hooks_.printer->Follow(*session);
  if (session) {
    Track(session->OnConsoleConnected.Subscribe(
        [this](int32_t, const std::string&, int32_t, const std::string&, const std::string&) { established_ = true; }));
    Track(session->OnConsoleDisconnected.Subscribe([this, session](const std::string& errorMessage, bool) {
      log::Info("[ShellController] OnConsoleDisconnected - " + errorMessage);
      // Only the first failure before any session was established is explained; a session that
      // ends later is a normal end.
      if (options_.headless && !established_ && !failureExplained_) {
        failureExplained_ = true;
        ExplainFailure(session->disconnectDetail());
      }
      // Left for Update because this runs inside the session's own event. A disconnection before
      // any Connect does not end the run.
      if (options_.headless && connectStarted_) pendingEnd_ = "the session ended";
    }));
  }
  if (console_ && session) {
    // Set before the call, so that a disconnection raised within Connect already counts as the
    // session's end.
    connectStarted_ = true;
    session->Connect(*console_);
  }
  if (options_.discover && scene_.discovery) {
    Track(scene_.discovery->OnCompleted.Subscribe(
        [this](const std::vector<ConsoleServer>& consoles, const std::optional<HTTPReqStateStatusCode>& error) {
          if (hooks_.printer) {
            hooks_.printer->PrintDiscovery(consoles, error);
          } else {
            std::fputs(FormatDiscoveryTable(consoles).c_str(), stdout);
            std::fflush(stdout);
          }
          OnDiscoveryCompleted(consoles);
        }));
    log::Info("[ShellController] Start - Discovery" +
              (options_.pairingCode ? " with pairing code " + *options_.pairingCode : std::string()));
    scene_.discovery->Discover(options_.pairingCode);
  }
}

// Zero or empty causes are left out: code 1006 with HTTP 403 and no reason gives "no session: the
// connection ended (close 1006, HTTP 403)". The cast to unsigned in the loop matters: where char
// is signed, the bytes of non-ASCII letters would be negative and turn into spaces.
void ShellController::ExplainFailure(const CloseEventArgs& detail) const {
  const CloseCause& cause = detail.Cause;
  std::string line = "kinexa-controller: no session: " + (detail.Reason.empty() ? "the connection ended" : detail.Reason);
  line += " (close " + std::to_string(detail.Code);
  if (cause.httpStatus != 0) line += ", HTTP " + std::to_string(cause.httpStatus);
  if (!cause.tlsVerdict.empty()) line += ", TLS " + cause.tlsVerdict;
  if (!cause.timeout.empty()) line += ", time-out " + cause.timeout;
  line += ")";
  // One line whatever the console put in its reason.
  for (char& c : line)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  std::fprintf(stderr, "%s\n", line.c_str());
}

void ShellController::OnDiscoveryCompleted(const std::vector<ConsoleServer>& consoles) {
  discoveryReported_ = true;
  consolesFound_ = consoles.size();
  log::Info("[ShellController] OnDiscoveryCompleted - " + std::to_string(consoles.size()) + " console(s) found");
  // With --for the run goes on after the report until its time is up.
  if (!options_.connectFirst) {
    if (options_.headless && !options_.forSeconds) pendingEnd_ = "the discovery has reported";
    return;
  }
  if (consoles.empty()) {
    log::Error("[ShellController] OnDiscoveryCompleted - No console to connect to");
    if (options_.headless) pendingEnd_ = "no console was found";
    return;
  }
  // Results that arrive while the run is ending must not open a new session. Otherwise the first
  // console in the list is taken.
  if (scene_.session && !quitting_) {
    connectStarted_ = true;
    scene_.session->Connect(consoles.front());
  }
}

// The first call wins and later ones do nothing. Update relies on this, as a stop request or an
// expired time calls it again each frame; moving quitStartedAt_ each time would keep the close
// wait from ever running out.
void ShellController::RequestEnd(const std::string& why) {
  if (quitting_) return;
  quitting_ = true;
  quitStartedAt_ = Now();
  log::Info("[ShellController] RequestEnd - Ending the run: " + why);
  if (scene_.discovery && scene_.discovery->IsSearching()) scene_.discovery->Cancel();
  if (scene_.session && scene_.session->connectionState() != ConnectionState::Disconnected) {
    scene_.session->Disconnect();
  }
}

void ShellController::ScriptFailed() {
  scriptFailed_ = true;
  // Raised inside the player's frame-begin step: the end follows in Update.
  pendingEnd_ = "a script step failed";
}

void ShellController::Update() {
  const double now = Now();
  // Ends asked for inside another component's event take effect here, once
  // that component has finished handling it.
  if (pendingEnd_) {
    // Copied and cleared first: RequestEnd takes a reference, and its Disconnect could raise the
    // event that assigns pendingEnd_ anew.
    const std::string why = *pendingEnd_;
    pendingEnd_.reset();
    RequestEnd(why);
  }
  if (hooks_.stopRequested && hooks_.stopRequested->load()) RequestEnd("stop requested");
  if (options_.forSeconds && now - startTime_ >= *options_.forSeconds) RequestEnd("the time is up");

  // Comes after the ends above, which set quitting_ and so cancel a pending screenshot. With --for
  // 5 and the screenshot due at 5, the run ends without it.
  if (ScreenshotPending() && now - startTime_ >= options_.screenshotAfterSeconds) {
    // One attempt only; a failure is kept in failed_ for the exit status and not retried.
    screenshotDone_ = true;
    const bool written = hooks_.takeScreenshot && hooks_.takeScreenshot();
    if (written) {
      log::Info("[ShellController] Update - Screenshot written to " + *options_.screenshotFile);
    } else {
      failed_ = true;
    }
    if (!options_.UsesNetwork() && !options_.forSeconds) RequestEnd("the screenshot was the only job");
  }

  if (ScriptOver()) RequestEnd("the script has been played");

  // Reached in the same frame as RequestEnd, so a run without a live session quits at once.
  if (quitting_) {
    const bool closed = SessionClosed();
    if (closed || now - quitStartedAt_ >= options_.quitCloseWaitSeconds) {
      if (!closed) {
        // Every connection ends with its disconnection, also when the
        // console ignores the close.
        log::Warning("[ShellController] Update - The session did not close in time; ending it");
        char wait[32];
        // %g drops needless zeros: 2.0 reads "2 s", 0.5 reads "0.5 s".
        std::snprintf(wait, sizeof wait, "%g", options_.quitCloseWaitSeconds);
        // The session cannot be null here, since SessionClosed() is true without one.
        scene_.session->EndNow(std::string("The console did not answer the close within ") + wait + " s");
      }
      engine().Quit();
    }
  }
}

bool ShellController::ScreenshotPending() const { return options_.screenshotFile && !screenshotDone_ && !quitting_; }

// An idle player ends the run only if a script file was given; with --for the time decides
// instead.
bool ShellController::ScriptOver() const {
  return options_.scriptFile && hooks_.player && hooks_.player->idle() && !quitting_ && !options_.forSeconds;
}

bool ShellController::SessionClosed() const {
  return !scene_.session || scene_.session->connectionState() == ConnectionState::Disconnected;
}

// Returns 0 when Update has something to do now, infinity when no time is set. Started at 10 with
// --for 30 and a screenshot after 5, at 12 it returns 3, the smaller of 28 and 3. A new condition
// in Update needs its counterpart here, or the driver may sleep through it.
double ShellController::IdleSeconds() const {
  // The flag may stay set after the stop was taken up; without the quitting_ test the driver would
  // spin through the whole close wait.
  const bool stopDue = hooks_.stopRequested && !quitting_ && hooks_.stopRequested->load();
  if (pendingEnd_ || stopDue || ScriptOver() || (quitting_ && SessionClosed())) return 0;
  const double now = Now();
  double soonest = std::numeric_limits<double>::infinity();
  auto at = [&](double time) { soonest = std::min(soonest, time - now); };
  if (options_.forSeconds && !quitting_) at(startTime_ + *options_.forSeconds);
  if (ScreenshotPending()) at(startTime_ + options_.screenshotAfterSeconds);
  if (quitting_) at(quitStartedAt_ + options_.quitCloseWaitSeconds);
  return soonest;
}

void ShellController::OnDestroy() {
  if (hooks_.exitStatus) *hooks_.exitStatus = ExitStatus();
}

// The order is the precedence: a failed step outranks a failed screenshot, and both outrank the
// session. established_ is never reset, so a session that was once up counts as success however it
// ended. Discovery counts only if no session was wanted.
int ShellController::ExitStatus() const {
  if (scriptFailed_) return 3;
  if (failed_) return 1;
  if (options_.WantsSession()) return established_ ? 0 : 1;
  if (options_.discover) return consolesFound_ > 0 ? 0 : 1;
  return 0;
}

}  // namespace kx::shell
