/*
 * Turns heartbeat answers, sent batches and stream changes into a verdict on the link. Opened
 * resets the marks that time is measured from, the events move them, and Judge compares the time
 * since each mark with the settings. SecondsToNextJudgement repeats the same comparisons to tell
 * how long that verdict can stand, so a change to one must be made in the other. The batch rate
 * has a span of its own, which TakeBatchRate closes and restarts.
 */
#include "network/session/link_quality.h"

#include <algorithm>
#include <limits>

#include "platform/engine/time.h"

namespace kx {

namespace {

constexpr double kNever = std::numeric_limits<double>::infinity();

}  // namespace

std::string_view LinkQualityName(LinkQuality quality) {
  switch (quality) {
    case LinkQuality::Good:
      return "good";
    case LinkQuality::Weak:
      return "weak";
    case LinkQuality::Lost:
      break;
  }
  return "lost";
}

void LinkMonitor::Opened(SteadyTime now, double frameTime) {
  open_ = true;
  lastAnswer_ = now;
  roundTripMs_.reset();
  streaming_ = false;
  lastBatch_ = frameTime;
  spanStart_ = frameTime;
  batchesInSpan_ = 0;
}

void LinkMonitor::Closed() {
  open_ = false;
  streaming_ = false;
}

void LinkMonitor::Answered(const HeartbeatEventArgs& answer) {
  if (!open_) return;
  // Answers are queued in order, but a late one must not move time back.
  if (answer.AnsweredAt > lastAnswer_) lastAnswer_ = answer.AnsweredAt;
  roundTripMs_ = std::chrono::duration<double, std::milli>(answer.RoundTrip).count();
}

void LinkMonitor::BatchSent(double frameTime) {
  lastBatch_ = frameTime;
  ++batchesInSpan_;
}

void LinkMonitor::SetStreaming(bool streaming, double frameTime) {
  // Only the start of a stream moves the mark: this is called every frame, and moving it each time
  // would keep a batch from ever being late.
  if (streaming && !streaming_) lastBatch_ = frameTime;
  streaming_ = streaming;
}

LinkQuality LinkMonitor::Judge(SteadyTime now, double frameTime) const {
  if (!open_) return LinkQuality::Lost;
  // Negative until the next answer is due. With a 5 s period, an answer 7 s old gives 2, still
  // within a limit of 3; past 8 s the link is lost.
  const auto silentFor = std::chrono::duration<double>(now - lastAnswer_ - heartbeatPeriod_).count();
  if (silentFor > settings_.lostAfterSeconds) return LinkQuality::Lost;
  if (roundTripMs_ && *roundTripMs_ > settings_.weakRoundTripMs) return LinkQuality::Weak;
  if (streaming_ && frameTime - lastBatch_ > settings_.lateBatchSeconds) return LinkQuality::Weak;
  return LinkQuality::Good;
}

double LinkMonitor::SecondsToNextJudgement(SteadyTime now, double frameTime, double timeScale) const {
  if (!open_) return kNever;
  const auto silentFor = std::chrono::duration<double>(now - lastAnswer_ - heartbeatPeriod_).count();
  // Once lost, only an answer (an event of its own) changes the verdict.
  if (silentFor > settings_.lostAfterSeconds) return kNever;
  double next = settings_.lostAfterSeconds - silentFor;
  const double sinceBatch = frameTime - lastBatch_;
  // A batch already late is left out, since its deadline would give 0 and the caller would not
  // wait at all.
  if (streaming_ && sinceBatch <= settings_.lateBatchSeconds) {
    next = std::min(next, RealSecondsUntil(lastBatch_ + settings_.lateBatchSeconds, frameTime, timeScale));
  }
  return next;
}

bool LinkMonitor::ReportDue(double frameTime) const {
  return open_ && frameTime - spanStart_ >= settings_.reportSeconds;
}

double LinkMonitor::SecondsToReport(double frameTime, double timeScale) const {
  if (!open_) return kNever;
  return RealSecondsUntil(spanStart_ + settings_.reportSeconds, frameTime, timeScale);
}

double LinkMonitor::TakeBatchRate(double frameTime) {
  const double span = frameTime - spanStart_;
  // An empty span gives 0 instead of a division by zero; 150 batches in 5 s give 30.
  const double rate = span > 0 ? static_cast<double>(batchesInSpan_) / span : 0.0;
  spanStart_ = frameTime;
  batchesInSpan_ = 0;
  return rate;
}

}  // namespace kx
