// How well the link to the console carries the phone's traffic, judged from
// the heartbeat's round trip and from whether motion batches leave on time:
//
//   lost  no heartbeat answer for `lostAfterSeconds` past the moment it was
//         due (one heartbeat period after the last answer, or after the
//         connection opened), or no connection at all;
//   weak  the last answer took longer than `weakRoundTripMs`, or motion is
//         streaming and no batch has left for `lateBatchSeconds`;
//   good  otherwise.
//
// The heartbeat ping waits behind a write that the socket cannot take, so a
// congested uplink shows in the round trip too. Defaults: weak above 250 ms,
// lost 3 s past due, batches late after 0.5 s, a report every 5 s.
//
// LinkMonitor is plain bookkeeping for the session, on the frame thread:
// heartbeat times are on the steady clock (the network's real time, also
// under a virtual frame clock), batch times on the frame clock that paces
// the batches.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

#include "network/message_connection/heartbeat_event_args.h"

namespace kx {

enum class LinkQuality : int32_t { Good = 0, Weak = 1, Lost = 2 };

// "good", "weak", "lost".
std::string_view LinkQualityName(LinkQuality quality);

struct LinkQualitySettings {
  double weakRoundTripMs = 250.0;
  double lostAfterSeconds = 3.0;
  double lateBatchSeconds = 0.5;
  // Frame-clock seconds between two OnLinkQuality reports.
  double reportSeconds = 5.0;
};

class LinkMonitor {
 public:
  using SteadyTime = std::chrono::steady_clock::time_point;

  LinkMonitor(LinkQualitySettings settings, std::chrono::steady_clock::duration heartbeatPeriod)
      : settings_(settings), heartbeatPeriod_(heartbeatPeriod) {}

  // A connection opened at `now`; everything measured before is forgotten.
  void Opened(SteadyTime now, double frameTime);
  // The connection is gone.
  void Closed();
  void Answered(const HeartbeatEventArgs& answer);
  void BatchSent(double frameTime);
  // Whether motion is streaming, told every frame; a stream that starts
  // gets `lateBatchSeconds` for its first batch.
  void SetStreaming(bool streaming, double frameTime);

  LinkQuality Judge(SteadyTime now, double frameTime) const;
  // Real seconds until Judge can give another result without a new answer,
  // batch or stream change (a silence turning lost, a batch turning late);
  // infinity when none can. Frame-clock spans go by `timeScale`.
  double SecondsToNextJudgement(SteadyTime now, double frameTime, double timeScale) const;
  bool streaming() const { return streaming_; }
  // The latest answer's round trip in milliseconds; none before the first.
  std::optional<double> roundTripMs() const { return roundTripMs_; }

  // Due once `reportSeconds` have passed since the last report (or the
  // opening); TakeBatchRate then gives the batches sent per second over
  // that span and starts the next one.
  bool ReportDue(double frameTime) const;
  // Real seconds until ReportDue turns true; 0 when it is; infinity without
  // a connection.
  double SecondsToReport(double frameTime, double timeScale) const;
  double TakeBatchRate(double frameTime);

 private:
  LinkQualitySettings settings_;
  std::chrono::steady_clock::duration heartbeatPeriod_;
  bool open_ = false;
  SteadyTime lastAnswer_{};
  std::optional<double> roundTripMs_;
  bool streaming_ = false;
  double lastBatch_ = 0;
  double spanStart_ = 0;
  int64_t batchesInSpan_ = 0;
};

}  // namespace kx
