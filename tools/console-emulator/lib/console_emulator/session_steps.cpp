// The scenario's steps, played for one phone.
#include <poll.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <exception>

#include "console_emulator/awaitable.h"
#include "console_emulator/emulator_log.h"
#include "console_emulator/time_util.h"
#include "console_emulator/wire.h"
#include "console_emulator/ws_session.h"

namespace kx::console_emulator {

namespace asio = boost::asio;
namespace beast = boost::beast;
using asio::awaitable;
using LightJSON::JSON;
using LightJSON::JSONPtr;

// Returns either at the deadline or when wake_ is cancelled, and drops the result, so the caller
// can't tell which and must test its own condition again. Setting the expiry also cancels a wait
// already pending on wake_, which is why only the step coroutine should park here.
awaitable<void> WsSession::WaitUntil(Clock::time_point deadline) {
  wake_.expires_at(deadline);
  co_await wake_.async_wait(kTuple);
}

// Loops because wake_ is also cancelled by events that have nothing to do with this sleep. The end
// is an absolute time, so early wakes don't lengthen the pause. A time already past gives true
// without a look at closed_ or stopping_.
awaitable<bool> WsSession::SleepUntil(Clock::time_point until) {
  while (Clock::now() < until) {
    if (closed_ || stopping_) co_return false;
    co_await WaitUntil(until);
  }
  co_return true;
}

// Tests the condition before the close, the end of the run and the deadline, so something that
// came true together with one of them still counts as met. A timeout of 0 therefore means one test
// and no wait.
awaitable<bool> WsSession::AwaitCondition(std::function<bool()> done, double timeoutSeconds) {
  Clock::time_point deadline = Clock::now() + ToDuration(timeoutSeconds);
  for (;;) {
    if (done()) co_return true;
    if (closed_ || stopping_ || Clock::now() >= deadline) co_return false;
    co_await WaitUntil(deadline);
  }
}

// Entries stay in the inbox and are only marked, so two waits for the same class take two
// different messages, the one nearest the front first.
JSONPtr WsSession::Consume(std::string_view className) {
  for (Inbound& in : inbox_) {
    if (!in.consumed && in.className == className) {
      in.consumed = true;
      // A null result means that no message was found, so a message without a body is handed over
      // as an empty object.
      return in.body ? in.body : JSON::Object();
    }
  }
  return nullptr;
}

// Looks in the inbox before giving up, so a message that came in before the step began, or just
// before the connection closed, is still delivered.
awaitable<JSONPtr> WsSession::AwaitMessage(std::string_view className, double timeoutSeconds) {
  Clock::time_point deadline = Clock::now() + ToDuration(timeoutSeconds);
  for (;;) {
    if (JSONPtr found = Consume(className)) co_return found;
    if (closed_ || stopping_ || Clock::now() >= deadline) co_return nullptr;
    co_await WaitUntil(deadline);
  }
}

std::string WsSession::Why() const {
  if (stopping_) return "the run is ending";
  return "the connection closed (" + closeText_ + ")";
}

awaitable<std::string> WsSession::Send(const JSONPtr& message) { co_return co_await SendText(JSON::Stringify(message)); }

// Plays the steps strictly one after another and records an outcome for each, including those
// skipped, so a phone that drops early still leaves a full list in the record.
awaitable<void> WsSession::RunSteps() {
  const std::vector<Step>& steps = host_.ScenarioToPlay().StepsFor(static_cast<size_t>(phone_));
  for (const Step& step : steps) {
    std::string label = step.label.empty() ? StepKindName(step.kind) : step.label;
    // These two kinds still have a meaning without a connection: WaitClose reports the close that
    // already happened, and End asks for the end of the whole run.
    bool runsAfterClose = step.kind == StepKind::WaitClose || step.kind == StepKind::End;
    if (stopping_ || (closed_ && !runsAfterClose)) {
      host_.Record().OnStep(phone_, label, "skipped: " + std::string(stopping_ ? "the run ended" : "the phone closed"));
      continue;
    }
    bool onTime = true;
    // The delay counts from the end of the previous step, atSeconds from the opening of the
    // connection, and a step with both starts at the later. If the previous step ended 4 s after
    // the opening, a delay of 2 with atSeconds 5 starts it at 6 s, and with atSeconds 10 at 10 s.
    // A negative atSeconds means none is set.
    if (step.delaySeconds > 0) onTime = co_await SleepUntil(Clock::now() + ToDuration(step.delaySeconds));
    if (onTime && step.atSeconds >= 0) onTime = co_await SleepUntil(openedAt_ + ToDuration(step.atSeconds));
    // A WaitClose or End whose pause was cut short goes ahead at once instead of being skipped.
    if (!onTime && !runsAfterClose) {
      host_.Record().OnStep(phone_, label, "skipped: " + Why());
      continue;
    }
    std::string outcome;
    // An exception becomes the outcome of this one step, and the loop carries on with the next.
    try {
      outcome = co_await Execute(step);
    } catch (const std::exception& e) {
      outcome = std::string("failed: ") + e.what();
    }
    LogInfo("Step", Who() + ": " + label + ": " + outcome);
    host_.Record().OnStep(phone_, label, outcome);
  }
}

// Returns the text that RunSteps logs and records. Send failures and timeouts come back as text
// too, not as exceptions.
awaitable<std::string> WsSession::Execute(const Step& step) {
  Recorder& recorder = host_.Record();
  switch (step.kind) {
    case StepKind::Handshake:
      co_return co_await Handshake(step);
    case StepKind::AwaitHello: {
      bool seen = co_await AwaitCondition([this] { return helloReceived_; }, step.timeoutSeconds);
      if (seen) co_return "hello received";
      co_return closed_ || stopping_ ? Cut() : "no hello within " + SecondsText(step.timeoutSeconds);
    }
    case StepKind::Send: {
      std::string error = co_await Send(step.message);
      co_return error.empty() ? "sent " + step.message->GetFieldAsString("__class") : error;
    }
    case StepKind::SendText: {
      std::string error = co_await SendText(step.text);
      co_return error.empty() ? "sent " + std::to_string(step.text.size()) + " bytes of text" : error;
    }
    case StepKind::MotionStart: {
      std::string error = co_await Send(wire::Bare(wire::kEnableAccel));
      if (!error.empty()) co_return error;
      // Recorded only after the send succeeded, so the recorder never counts a motion the phone
      // wasn't asked for.
      recorder.OnMotionStart(phone_, Clock::now());
      co_return "accelerometer asked for";
    }
    case StepKind::MotionStop: {
      std::string error = co_await Send(wire::Bare(wire::kDisableAccel));
      if (!error.empty()) co_return error;
      recorder.OnMotionStop(phone_, Clock::now());
      co_return "accelerometer stopped";
    }
    case StepKind::Motion: {
      std::string error = co_await Send(wire::Bare(wire::kEnableAccel));
      if (!error.empty()) co_return error;
      recorder.OnMotionStart(phone_, Clock::now());
      bool full = co_await SleepUntil(Clock::now() + ToDuration(step.seconds));
      // Tests only closed_, not stopping_: when the run ends in mid-motion over an open
      // connection, the phone is still told to stop sending.
      if (!closed_) {
        error = co_await Send(wire::Bare(wire::kDisableAccel));
        if (error.empty()) recorder.OnMotionStop(phone_, Clock::now());
      }
      // A shortened motion is reported as cut short even if the stop message failed as well.
      if (!full) co_return Cut();
      co_return error.empty() ? "motion for " + SecondsText(step.seconds) : "stop " + error;
    }
    case StepKind::Wait: {
      bool full = co_await SleepUntil(Clock::now() + ToDuration(step.seconds));
      co_return full ? "waited " + SecondsText(step.seconds) : Cut();
    }
    case StepKind::WaitFor: {
      JSONPtr found = co_await AwaitMessage(step.className, step.timeoutSeconds);
      if (found) co_return "received " + step.className;
      co_return closed_ || stopping_ ? Cut()
                                     : "timed out: no " + step.className + " within " + SecondsText(step.timeoutSeconds);
    }
    case StepKind::WaitClose: {
      bool done = co_await AwaitCondition([this] { return closed_; }, step.timeoutSeconds);
      if (done) co_return "closed: " + closeText_;
      co_return stopping_ ? Cut() : "timed out: still open after " + SecondsText(step.timeoutSeconds);
    }
    case StepKind::Close:
      co_await Close(static_cast<uint16_t>(step.closeCode), step.closeReason);
      co_return "closed with " + std::to_string(step.closeCode) +
          (step.closeReason.empty() ? "" : " \"" + step.closeReason + "\"");
    case StepKind::StopPong: {
      ws_.next_layer().Hold();
      // Each hold and each resume gets a new number, which makes the helpers of earlier holds
      // stale. A hold of 10 s starts as 1, a resume makes it 2 and a second hold 3; when the first
      // timer fires it finds 3 instead of 1 and leaves the second hold alone.
      int generation = ++holdGeneration_;
      auto self = shared_from_this();
      // The helper runs beside the following steps, since this step returns at once. The coroutine
      // itself has only a bare this pointer, so the completion handler carries self to keep the
      // session alive until it finishes.
      asio::co_spawn(ws_.get_executor(), WatchHangup(generation), [self](std::exception_ptr) {});
      if (step.seconds > 0) {
        asio::co_spawn(ws_.get_executor(), ReleaseAfter(generation, step.seconds), [self](std::exception_ptr) {});
        co_return "not reading (pings unanswered) for " + SecondsText(step.seconds);
      }
      co_return "not reading (pings unanswered) until the phone hangs up";
    }
    case StepKind::ResumePong:
      // Raising the number ends the watcher and disarms a pending timed release, which could
      // otherwise cut into a later hold.
      ++holdGeneration_;
      ws_.next_layer().Release();
      co_return "reading again";
    case StepKind::RefuseScoring: {
      std::string error = co_await Send(wire::Bare(wire::kNotPhoneScoring));
      co_return error.empty() ? "refused phone scoring" : error;
    }
    case StepKind::End:
      host_.RequestEnd("the scenario's end step");
      co_return "run ending";
  }
  co_return "unknown step";
}

// Waits for the hello, answers it, waits for the sync, sends the sync end and waits for the
// phone's own. Each of the three waits gets the full timeoutSeconds, so a timeout of 5 allows up
// to 15 s of waiting.
awaitable<std::string> WsSession::Handshake(const Step& step) {
  Recorder& recorder = host_.Record();
  // Records the outcome and returns it in one go; the successful end uses it too, with
  // "completed".
  auto fail = [&](std::string outcome) {
    recorder.OnHandshake(phone_, outcome);
    return outcome;
  };
  recorder.OnHandshake(phone_, "awaiting the hello");
  bool hello = co_await AwaitCondition([this] { return helloReceived_; }, step.timeoutSeconds);
  if (!hello) {
    co_return fail(closed_ || stopping_ ? "the phone closed before its hello"
                                        : "no hello within " + SecondsText(step.timeoutSeconds));
  }
  wire::ContinueFields fields = wire::DefaultContinueFields(host_.Config().identity, phoneId_);
  // The scenario's values replace the defaults without a check of their kind, so a wrong kind
  // reaches the phone as written.
  if (step.answer) {
    for (const auto& [name, value] : step.answer->Children()) {
      JSONPtr* field = name == "protocolVersion" ? &fields.protocolVersion
                       : name == "kxVersion"     ? &fields.kxVersion
                       : name == "titleID"       ? &fields.titleID
                       : name == "phoneID"       ? &fields.phoneID
                       : name == "platformName"  ? &fields.platformName
                                                 : &fields.consoleName;
      *field = value;
    }
  }
  std::string error = co_await Send(wire::HandshakeContinue(fields));
  if (!error.empty()) co_return fail("answer " + error);
  // Passes the phoneID after the overrides, that is, the one the phone was really sent.
  recorder.OnContinueSent(phone_, fields.phoneID);
  recorder.OnHandshake(phone_, "answered, awaiting the sync");
  JSONPtr sync = co_await AwaitMessage(wire::kSync, step.timeoutSeconds);
  if (!sync) {
    co_return fail(closed_     ? "the phone closed after the answer (" + closeText_ + ")"
                   : stopping_ ? Cut()
                               : "no sync within " + SecondsText(step.timeoutSeconds));
  }
  error = co_await Send(wire::Bare(wire::kSyncEnd));
  if (!error.empty()) co_return fail("sync end " + error);
  recorder.OnSyncEndSent(phone_);
  JSONPtr syncEnd = co_await AwaitMessage(wire::kSyncEnd, step.timeoutSeconds);
  if (!syncEnd) {
    co_return fail(closed_     ? "the phone closed after the sync end (" + closeText_ + ")"
                   : stopping_ ? Cut()
                               : "no sync end from the phone within " + SecondsText(step.timeoutSeconds));
  }
  co_return fail("completed");
}

// Polls the socket directly, since a held stream isn't being read and a read is what would
// normally reveal the hangup. It ends when the hold is released or replaced, or the session closes
// or stops.
awaitable<void> WsSession::WatchHangup(int generation) {
  asio::steady_timer timer(ws_.get_executor());
  int fd = beast::get_lowest_layer(ws_).socket().native_handle();
  while (ws_.next_layer().Held() && holdGeneration_ == generation && !closed_ && !stopping_) {
    pollfd p{fd, POLLRDHUP, 0};
    // The zero timeout keeps the call from blocking the executor's thread. POLLRDHUP shows that
    // the peer has shut its sending side even while unread bytes are queued; POLLHUP and POLLERR
    // are reported without being asked for.
    if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR))) {
      LogInfo("StopPong", Who() + " hung up while its pings went unanswered; reading what it sent");
      ws_.next_layer().Release();
      break;
    }
    timer.expires_after(std::chrono::milliseconds(100));
    co_await timer.async_wait(kTuple);
  }
}

// Uses a timer of its own, because wake_ is cancelled by unrelated events and setting it would
// disturb the current step.
awaitable<void> WsSession::ReleaseAfter(int generation, double seconds) {
  asio::steady_timer timer(ws_.get_executor());
  timer.expires_after(ToDuration(seconds));
  co_await timer.async_wait(kTuple);
  // The number alone isn't enough: WatchHangup may have released this same hold already without
  // changing it.
  if (holdGeneration_ == generation && ws_.next_layer().Held()) {
    LogInfo("StopPong", Who() + ": reading again after " + SecondsText(seconds));
    ws_.next_layer().Release();
  }
}

}  // namespace kx::console_emulator
