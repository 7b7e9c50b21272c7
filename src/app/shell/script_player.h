// ScriptPlayer: plays the player's script (player_script.h) on the real
// input paths: fingers go through PointerInput (and so through the gesture
// library), text through the touch keyboard, the back key through BackKey,
// commands through the console session. Nothing is called on a screen
// directly, so a script sees what a player would.
//
// Steps run in order, one at a time; a step starts at the beginning of a
// frame (before any update reads input) and the next one starts on a later
// frame, once the frames of its gesture have run. Timing follows the
// engine's clock (virtual in a headless run without network).
//
// Finding targets waits a little (targetWaitSeconds) for an element to
// appear or become reachable, since screens fade and slide in; the keyboard
// verbs wait as long for the keyboard to open. `until` and `expect-screen`
// wait up to their own limits. "until" reads the event lines in order: it
// matches the first line after the one that ended the previous "until" (from
// the start for the first), so an event raised while a tap was still being
// played is not missed.
//
// Every step ends with an OnScriptStepDone or OnScriptStepFailed line
// {"source","line","step"(,"error")}. A failed step of a script file ends
// the script (Hooks::onFailed); a failed line typed on standard input is
// reported and the player goes on with the next one.
//
// A component of the shell's element. Frame thread only; the printer and
// the keyboard it is given outlive it.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "app/shell/player_script.h"
#include "platform/engine/component.h"
#include "platform/ui/layout/geometry.h"

namespace kx::ui {
class PlayableKeyboard;
}

namespace kx::shell {

class SessionEventPrinter;

struct ScriptPlayerSettings {
  double longPressSeconds = 1.0;
  double swipeCentimetres = 3.0;
  double swipeSeconds = 0.15;
  double dragSeconds = 0.5;
  double untilSeconds = 10.0;
  double expectScreenSeconds = 5.0;
  double targetWaitSeconds = 2.0;
  // The finger's pointer id (touches count from 0).
  int pointerId = 0;
  // Event lines kept for "until" (older ones are forgotten).
  size_t maxKeptEvents = 20000;
};

class ScriptPlayer : public Component {
 public:
  struct Hooks {
    // Required: where steps report, and the lines "until" waits for.
    SessionEventPrinter* printer = nullptr;
    // The touch keyboard the app types into (null: typing fails).
    ui::PlayableKeyboard* keyboard = nullptr;
    // Writes the screen to a PNG; null where there is no such screen.
    std::function<bool(const std::string& file)> takeScreenshot;
    // "quit" was played.
    std::function<void()> onQuit;
    // A step of a script file failed: `line` is the failure line
    // ("FILE:LINE: STEP: WHY"), already written to stderr.
    std::function<void(const std::string& line)> onFailed;
  };

  ScriptPlayer(ScriptPlayerSettings settings, Hooks hooks);

  // Steps are played after those already waiting. `fromFile`: a failure
  // ends the script.
  void Enqueue(ScriptStep step, bool fromFile);
  void SetOnQuit(std::function<void()> onQuit) { hooks_.onQuit = std::move(onQuit); }
  void SetOnFailed(std::function<void(const std::string&)> onFailed) { hooks_.onFailed = std::move(onFailed); }

  // Nothing running and nothing waiting.
  bool idle() const { return !running_ && queue_.empty(); }
  int stepsDone() const { return done_; }
  bool failed() const { return failed_; }

  // Idle without steps (they are queued on the frame thread); a "wait"
  // until its end; any other step every frame, as it plays or polls.
  double IdleSeconds() const override;

 protected:
  void Start() override;

 private:
  enum class Progress { Running, Done, Failed };
  struct Queued {
    ScriptStep step;
    bool fromFile = false;
  };

  void Tick();
  Progress Advance(double now);
  Progress TargetStep(double now);
  Progress KeyboardStep(double now);
  Progress Until(double now);
  void Finish(Progress progress);
  Progress Fail(std::string why);
  // Finds the step's target, failing after targetWaitSeconds.
  Progress Locate(double now, bool needsReach, ui::Vector2& point);
  ui::Vector2 SwipeCentre(double now, Progress& progress);
  void PlanStroke(ui::Vector2 from, ui::Vector2 to, double seconds);
  void Remember(const std::string& event, const LightJSON::JSONPtr& line);
  double FrameSeconds() const;

  ScriptPlayerSettings settings_;
  Hooks hooks_;
  std::deque<Queued> queue_;
  Queued current_;
  bool running_ = false;
  bool failed_ = false;
  int done_ = 0;
  std::string error_;
  double startedAt_ = 0;
  int64_t startedFrame_ = 0;
  int phase_ = 0;
  // The finger's path for the current stroke, one point per frame.
  std::vector<ui::Vector2> stroke_;
  size_t strokeIndex_ = 0;
  double pressedAt_ = 0;
  ui::Vector2 pressPoint_;

  struct KeptEvent {
    std::string name;
    LightJSON::JSONPtr line;
  };
  std::deque<KeptEvent> events_;
  // The index (counted from the first event ever kept) "until" reads from.
  uint64_t eventsBase_ = 0;
  uint64_t untilCursor_ = 0;
};

}  // namespace kx::shell
