/*
 * Plays queued script steps one after another against the live interface, driven by the engine's
 * frame-begin event. Tick takes a step from the queue and Advance passes it to the code for its
 * verb, which answers Running to be asked again next frame, or Done or Failed, which Finish
 * reports. A step that spans frames keeps its place in startedAt_, phase_ and stroke_. Alongside
 * this, Remember stores printed events, and Until searches them from untilCursor_ onwards. Nothing
 * plays until Start has subscribed, and a failed step from a file takes the remaining file steps
 * out of the queue.
 */
#include "app/shell/script_player.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "app/shell/script_targets.h"
#include "app/shell/session_event_printer.h"
#include "network/session/console_network_manager.h"
#include "platform/engine/engine.h"
#include "platform/log/log.h"
#include "platform/ui/input/back_key.h"
#include "platform/ui/input/pointer_input.h"
#include "platform/ui/keyboard/playable_keyboard.h"
#include "platform/ui/layout/canvas.h"
#include "platform/ui/render/screen.h"
#include "platform/ui/widgets/text.h"

namespace kx::shell {

using LightJSON::JSON;
using LightJSON::JSONPtr;

namespace {

// Frame times are sums of 1/fps; a wait due "at" a frame must not slip to
// the next one by rounding.
constexpr double kTimeSlack = 1e-9;
constexpr float kCentimetresPerInch = 2.54f;

// Layout is current after every frame's late update; a screen built since
// (by a step's own effects) is laid out here before it is searched.
void LayOutChangedCanvases() {
  for (ui::Canvas* canvas : ui::Canvas::ActiveCanvases()) canvas->UpdateLayout();
}

// The element of an array at a decimal index ("0", "12"), if it has one.
JSONPtr ElementAt(const JSONPtr& array, const std::string& index) {
  // Nine digits at most keep the number within a 32-bit unsigned long, so std::stoul cannot throw;
  // signs and letters are refused for the same reason.
  if (index.empty() || index.size() > 9 || index.find_first_not_of("0123456789") != std::string::npos) return nullptr;
  const size_t at = static_cast<size_t>(std::stoul(index));
  return at < array->Elements().size() ? array->Elements()[at] : nullptr;
}

// The value at a dotted path of a line ("command.root.__class", with array
// elements by index: "consoles.0.DisplayName"), as text: strings as they
// are, anything else as JSON.
std::optional<std::string> FieldText(const JSONPtr& line, const std::string& path) {
  JSONPtr value = line;
  size_t start = 0;
  // For "a.b" start goes 0, 2, 4 and the loop ends as 4 exceeds the length 3. Because of the "<=",
  // a path ending in a dot still looks up an empty last name and does not pass for its parent.
  while (value && start <= path.size()) {
    // The last name has no dot after it; clamping npos to the length ends it there and keeps dot +
    // 1 from wrapping to 0.
    const size_t dot = std::min(path.find('.', start), path.size());
    const std::string name = path.substr(start, dot - start);
    if (value->IsArray()) {
      value = ElementAt(value, name);
      if (!value) return std::nullopt;
    } else {
      if (!value->IsObject() || !value->HasField(name)) return std::nullopt;
      value = value->GetField(name);
    }
    start = dot + 1;
  }
  if (!value) return std::nullopt;
  if (value->IsString()) return value->AsString();
  // A script therefore compares with the JSON spelling, such as true for a boolean.
  return JSON::Stringify(value);
}

ui::Vector2 DirectionOf(const std::string& word) {
  // Screen pixels are y up.
  if (word == "left") return {-1, 0};
  if (word == "right") return {1, 0};
  if (word == "up") return {0, 1};
  // The parser lets only four directions through, so what is left here is "down".
  return {0, -1};
}

}  // namespace

ScriptPlayer::ScriptPlayer(ScriptPlayerSettings settings, Hooks hooks)
    : settings_(settings), hooks_(std::move(hooks)) {}

void ScriptPlayer::Start() {
  Track(engine().OnFrameBegin.Subscribe([this] { Tick(); }));
  // Without a printer no events are collected here, and an until step then runs to its limit and
  // fails.
  if (hooks_.printer) {
    Track(hooks_.printer->OnPrinted.Subscribe(
        [this](const std::string& event, const JSONPtr& line) { Remember(event, line); }));
  }
}

// Steps from a file and typed ones share one queue and play in the order they arrive; fromFile
// matters only once a step fails.
void ScriptPlayer::Enqueue(ScriptStep step, bool fromFile) { queue_.push_back(Queued{std::move(step), fromFile}); }

void ScriptPlayer::Remember(const std::string& event, const JSONPtr& line) {
  events_.push_back(KeptEvent{event, line});
  // eventsBase_ is the running number of the oldest kept event. With a limit of 3 and five events
  // printed, it is 2 and the queue holds numbers 2, 3 and 4, so a number stays valid as a position
  // while older events drop out.
  while (events_.size() > settings_.maxKeptEvents) {
    events_.pop_front();
    ++eventsBase_;
  }
}

// Tells how long the player can go without a frame: forever with nothing to do, not at all with a
// step waiting to start, and for a wait step the time that remains. A wait of 5 s started at 10
// has just under 3 s left at 12.
double ScriptPlayer::IdleSeconds() const {
  if (!running_) return queue_.empty() ? std::numeric_limits<double>::infinity() : 0.0;
  // Every verb but wait may depend on what the interface does meanwhile, so it is checked on each
  // frame.
  if (current_.step.verb != ScriptVerb::Wait) return 0;
  return startedAt_ + current_.step.seconds - kTimeSlack - engine().clock().realtimeSinceStartup;
}

double ScriptPlayer::FrameSeconds() const {
  const int fps = engine().clock().targetFrameRate;
  // A target rate of zero or below gives no frame length, so 60 frames a second is assumed.
  return fps > 0 ? 1.0 / fps : 1.0 / 60;
}

void ScriptPlayer::Tick() {
  const double now = engine().clock().realtimeSinceStartup;
  // A new step gets its first Advance in the frame it starts, but the one after it waits for the
  // next Tick, so at most one step finishes per frame.
  if (!running_) {
    if (queue_.empty()) return;
    current_ = std::move(queue_.front());
    queue_.pop_front();
    running_ = true;
    startedAt_ = now;
    startedFrame_ = engine().clock().frameCount;
    // The phase and the error text are shared by all steps and must not carry over from the one
    // before.
    phase_ = 0;
    error_.clear();
    LayOutChangedCanvases();
  }
  const Progress progress = Advance(now);
  if (progress != Progress::Running) Finish(progress);
}

void ScriptPlayer::Finish(Progress progress) {
  // Lets the next Tick take a new step; current_ itself stays untouched, as the report below still
  // reads it.
  running_ = false;
  ScriptStep& step = current_.step;
  // What was typed into a secure field stays out of the lines.
  if (step.verb == ScriptVerb::Type && hooks_.keyboard && hooks_.keyboard->secure()) step.text = "type ***";
  if (progress == Progress::Done) {
    ++done_;
    if (hooks_.printer) {
      hooks_.printer->Print("OnScriptStepDone", [&](JSON& j) {
        j.SetField("source", step.source);
        j.SetField("line", step.line);
        j.SetField("step", step.text);
      });
    }
    // The quit hook comes after the done line, so the quit step is itself reported first.
    if (step.verb == ScriptVerb::Quit && hooks_.onQuit) hooks_.onQuit();
    return;
  }
  // The one line that says what went wrong, plainly, whatever the log does.
  const std::string line = step.Where() + ": " + step.text + ": " + error_;
  std::fprintf(stderr, "%s\n", line.c_str());
  if (hooks_.printer) {
    hooks_.printer->Print("OnScriptStepFailed", [&](JSON& j) {
      j.SetField("source", step.source);
      j.SetField("line", step.line);
      j.SetField("step", step.text);
      j.SetField("error", error_);
    });
  }
  // Typed by hand: said, and the player goes on.
  if (!current_.fromFile) return;
  // Typed steps do not get this far. Those still queued survive the clearing below and are played
  // next.
  failed_ = true;
  // Whatever the script still had to do depended on this step.
  queue_.erase(std::remove_if(queue_.begin(), queue_.end(), [](const Queued& q) { return q.fromFile; }), queue_.end());
  if (hooks_.onFailed) hooks_.onFailed(line);
}

// Keeps the reason for Finish to print and returns the result, so a caller can fail in a single
// return statement.
ScriptPlayer::Progress ScriptPlayer::Fail(std::string why) {
  error_ = std::move(why);
  return Progress::Failed;
}

// Called once a frame with the same step until it stops answering Running, so a verb that acts
// only once must return Done or Failed in the same call.
ScriptPlayer::Progress ScriptPlayer::Advance(double now) {
  const ScriptStep& step = current_.step;
  const double elapsed = now - startedAt_;
  switch (step.verb) {
    case ScriptVerb::Tap:
    case ScriptVerb::LongPress:
    case ScriptVerb::Swipe:
    case ScriptVerb::Drag:
      return TargetStep(now);
    case ScriptVerb::Type:
    case ScriptVerb::Key:
      return KeyboardStep(now);
    case ScriptVerb::Back:
      ui::BackKey::Press();
      return Progress::Done;
    case ScriptVerb::Wait:
      return elapsed + kTimeSlack >= step.seconds ? Progress::Done : Progress::Running;
    case ScriptVerb::Until:
      return Until(now);
    case ScriptVerb::Screenshot:
      if (!hooks_.takeScreenshot) return Fail("this host cannot take screenshots");
      return hooks_.takeScreenshot(step.argument) ? Progress::Done : Fail("cannot write " + step.argument);
    case ScriptVerb::ExpectScreen: {
      if (IsScreenShown(step.argument)) return Progress::Done;
      // A negative value means none was given. An explicit 0 allows a single look: the step fails
      // in its first frame if the screen is not there.
      const double limit = step.seconds >= 0 ? step.seconds : settings_.expectScreenSeconds;
      if (elapsed + kTimeSlack < limit) return Progress::Running;
      return Fail(step.argument + " is not shown; shown: " + DescribeShown());
    }
    case ScriptVerb::ExpectText: {
      // Reach is not required, since the text is read and not touched.
      const TargetHit hit = FindTarget(step.target, false);
      const ui::Text* text = hit.element ? hit.element->GetComponent<ui::Text>() : nullptr;
      const std::string shown = text ? text->shownText().text : std::string();
      // The test of text matters when the expected text is empty: an element without a Text
      // component also leaves shown empty and would otherwise match.
      if (text && shown == step.argument) return Progress::Done;
      const double limit = step.seconds >= 0 ? step.seconds : settings_.expectScreenSeconds;
      if (elapsed + kTimeSlack < limit) return Progress::Running;
      // The reasons go from the outside in: no such element, an element without text, then the
      // wrong text.
      if (!hit.element) return Fail(hit.error + "; shown: " + DescribeShown());
      if (!text) return Fail(step.target + " shows no text");
      return Fail(step.target + " shows \"" + shown + "\"");
    }
    case ScriptVerb::Quit:
      return Progress::Done;
    case ScriptVerb::Send: {
      ConsoleNetworkManager* session = ConsoleNetworkManager::Instance;
      // Unlike the steps that look for a target, this one does not wait: without a connected
      // session it fails at once.
      if (!session || session->connectionState() != ConnectionState::Connected) return Fail("no console session");
      session->Send(step.command);
      return Progress::Done;
    }
  }
  return Fail("cannot be played");
}

// Searches again on every call until targetWaitSeconds have passed since the step began, which
// gives a screen time to appear. The point is written only when the result is Done.
ScriptPlayer::Progress ScriptPlayer::Locate(double now, bool needsReach, ui::Vector2& point) {
  const TargetHit hit = FindTarget(current_.step.target, needsReach);
  if (hit.element) {
    point = hit.point;
    return Progress::Done;
  }
  if (now - startedAt_ + kTimeSlack < settings_.targetWaitSeconds) return Progress::Running;
  return Fail(hit.error + "; shown: " + DescribeShown());
}

// The returned point counts only when progress is Done; with a named target the search may still
// be running or have failed.
ui::Vector2 ScriptPlayer::SwipeCentre(double now, Progress& progress) {
  ui::Vector2 centre{static_cast<float>(ui::Screen::width()) / 2, static_cast<float>(ui::Screen::height()) / 2};
  progress = Progress::Done;
  if (!current_.step.target.empty()) {
    progress = Locate(now, false, centre);
    return centre;
  }
  // The pad's surface when a pad is shown, else the middle of the glass.
  const TargetHit surface = FindTarget("SwipeContainer", false);
  // A missing pad is no error and is not waited for: on a 1080 by 2340 screen the swipe is then
  // centred on 540, 1170.
  if (surface.element) centre = surface.point;
  return centre;
}

void ScriptPlayer::PlanStroke(ui::Vector2 from, ui::Vector2 to, double seconds) {
  // One move per frame: 0.25 s at 60 frames a second makes 15 moves and thus 16 points, both ends
  // included. Very short strokes still get two moves.
  const int moves = std::max(2, static_cast<int>(std::lround(seconds / FrameSeconds())));
  stroke_.clear();
  for (int i = 0; i <= moves; ++i) {
    stroke_.push_back(ui::Vector2::Lerp(from, to, static_cast<float>(i) / static_cast<float>(moves)));
  }
  strokeIndex_ = 0;
}

// Runs in three phases over several frames: find the target and press, move or hold, then lift.
// With 16 stroke points the press is in frame 0, the moves in frames 1 to 15, the lift in frame 16
// and Done in frame 17.
ScriptPlayer::Progress ScriptPlayer::TargetStep(double now) {
  const ScriptStep& step = current_.step;
  ui::PointerInput* input = ui::PointerInput::Current();
  if (!input) return Fail("no pointer input");
  const int id = settings_.pointerId;

  // The phase stays 0 while the target is missing, so nothing has been pressed if the search
  // fails.
  if (phase_ == 0) {
    Progress found = Progress::Done;
    ui::Vector2 point;
    if (step.verb == ScriptVerb::Swipe) {
      point = SwipeCentre(now, found);
    } else {
      found = Locate(now, true, point);
    }
    if (found != Progress::Done) return found;
    if (step.verb == ScriptVerb::Swipe) {
      // Takes 440 dots per inch when the screen reports no density.
      const float dpi = ui::Screen::dpi() > 0 ? ui::Screen::dpi() : 440;
      const double cm = step.centimetres > 0 ? step.centimetres : settings_.swipeCentimetres;
      const float pixels = static_cast<float>(cm) * dpi / kCentimetresPerInch;
      // The swipe is laid evenly across its centre: 2.54 cm at 440 dots per inch is 440 pixels,
      // 220 on either side. A drag instead starts on its target.
      const ui::Vector2 half = DirectionOf(step.argument) * (pixels / 2);
      PlanStroke(point - half, point + half, settings_.swipeSeconds);
    } else if (step.verb == ScriptVerb::Drag) {
      // Script pixels are y down, like a screenshot's.
      const ui::Vector2 delta{static_cast<float>(step.dx), static_cast<float>(-step.dy)};
      PlanStroke(point, point + delta, settings_.dragSeconds);
    } else {
      // Tap and long press have a single point, so phase 1 finds no moves left and goes on to the
      // lift.
      stroke_.assign(1, point);
      strokeIndex_ = 0;
    }
    pressPoint_ = stroke_.front();
    input->Down(id, pressPoint_);
    pressedAt_ = now;
    // Point 0 has been used by the press, so moving begins with point 1.
    strokeIndex_ = 1;
    phase_ = 1;
    return Progress::Running;
  }
  if (phase_ == 1) {
    if (step.verb == ScriptVerb::LongPress) {
      const double hold = step.seconds >= 0 ? step.seconds : settings_.longPressSeconds;
      // Lifted on the first frame later than the hold, so a recognizer
      // waiting exactly that long has seen it.
      if (now - pressedAt_ <= hold + kTimeSlack) return Progress::Running;
    }
    if (strokeIndex_ < stroke_.size()) {
      input->Move(id, stroke_[strokeIndex_++]);
      return Progress::Running;
    }
    input->Up(id, stroke_.back());
    // The extra phase lets one more frame go by, so the next step starts only after the interface
    // has reacted to the lift.
    phase_ = 2;
    return Progress::Running;
  }
  // The lift was handled during the last frame.
  return Progress::Done;
}

ScriptPlayer::Progress ScriptPlayer::KeyboardStep(double now) {
  const ScriptStep& step = current_.step;
  ui::PlayableKeyboard* keyboard = hooks_.keyboard;
  if (!keyboard) return Fail("there is no touch keyboard here");
  if (!keyboard->active()) {
    // The keyboard may still be opening after an earlier tap, so it gets the same waiting time as
    // a target.
    if (now - startedAt_ + kTimeSlack < settings_.targetWaitSeconds) return Progress::Running;
    return Fail("the keyboard is not open; shown: " + DescribeShown());
  }
  bool ok = false;
  if (step.verb == ScriptVerb::Type) {
    ok = keyboard->Type(step.argument);
  } else if (step.argument == "done") {
    ok = keyboard->PressDone();
  } else if (step.argument == "cancel") {
    ok = keyboard->Cancel();
  } else {
    // The parser admits only done, cancel and backspace for a key step, so this is backspace.
    ok = keyboard->Backspace();
  }
  return ok ? Progress::Done : Fail("the keyboard took nothing");
}

ScriptPlayer::Progress ScriptPlayer::Until(double now) {
  const ScriptStep& step = current_.step;
  // Starts behind the last match, or at the oldest kept event if that place has been dropped: with
  // the cursor at 2 and the base at 5 it begins at 5. Without the max, the unsigned subtraction
  // below would wrap around.
  uint64_t index = std::max(untilCursor_, eventsBase_);
  for (; index < eventsBase_ + events_.size(); ++index) {
    const KeptEvent& event = events_[static_cast<size_t>(index - eventsBase_)];
    if (event.name != step.argument) continue;
    bool all = true;
    // All the fields must match; with none given, the first event of that name is enough.
    for (const auto& [field, value] : step.fields) {
      const std::optional<std::string> text = FieldText(event.line, field);
      if (!text || *text != value) {
        all = false;
        break;
      }
    }
    if (all) {
      // Moves past the match, so the same event cannot satisfy two until steps, and events before
      // it are not looked at again. An event printed before this step began still counts if it
      // lies beyond the cursor.
      untilCursor_ = index + 1;
      return Progress::Done;
    }
  }
  const double limit = step.seconds >= 0 ? step.seconds : settings_.untilSeconds;
  if (now - startedAt_ + kTimeSlack < limit) return Progress::Running;
  std::string wanted = step.argument;
  for (const auto& [field, value] : step.fields) wanted += " " + field + "=" + value;
  char seconds[32];
  // %g leaves out trailing zeros, so a limit of 5 reads "5" in the message.
  std::snprintf(seconds, sizeof seconds, "%g", limit);
  return Fail("no " + wanted + " within " + seconds + " s; shown: " + DescribeShown());
}

}  // namespace kx::shell
