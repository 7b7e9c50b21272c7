// What the console saw of each phone: every message class, the handshake,
// the accelerometer batches with their numbering, the commands, the steps of
// the scenario and how the session ended; and the run's totals. Safe from any
// thread; the sessions feed it, the summary reads it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/json.h"

namespace kx::console_emulator {

using Clock = std::chrono::steady_clock;

struct CloseInfo {
  bool byPhone = false;  // the phone sent the first close frame, or dropped the connection
  int code = 0;          // 1005 when the close frame had no status, 1006 when there was no close frame
  std::string reason;
  std::string error;  // transport failure text, empty for a clean close
};

struct StepOutcome {
  std::string label;
  std::string outcome;
};

struct PhoneSummary {
  int index = 0;    // connection order, from 0
  int phoneId = 0;  // player slot given in the handshake answer
  std::string peer;
  std::string subprotocol;  // the one selected, empty when none
  std::vector<std::string> offeredProtocols;
  double seconds = 0;  // from open to close (or to the snapshot)

  std::vector<std::pair<std::string, int>> messageCounts;  // class, count; in order of first arrival
  int messages = 0;
  int malformed = 0;  // text frames that are not JSON
  int binaryFrames = 0;
  int envelopeFaults = 0;

  std::string handshake = "not started";
  bool helloSeen = false;
  std::string clientVersion;
  double accelAcquisitionFreqHz = 0;
  double accelAcquisitionLatency = 0;
  double accelMaxRange = 0;

  int motionRequests = 0;  // accelerometer starts sent
  int batches = 0;         // well-formed batches
  long samples = 0;
  bool timeStampContinuous = true;
  int continuityBreaks = 0;
  int badBatches = 0;          // batches of the wrong shape (not counted above)
  int unrequestedBatches = 0;  // batches while the accelerometer was not asked for
  double motionSeconds = 0;    // time covered by batches, see MotionScore
  double motionVariationPerSecond = 0;
  int motionScore = 0;

  std::vector<std::string> commands;  // every other phone message, compact, in order
  int commandsDropped = 0;            // beyond the kept number
  std::vector<std::string> faults;    // what the phone did wrong, first ones
  int faultsDropped = 0;
  std::vector<StepOutcome> steps;

  bool closed = false;
  CloseInfo close;
};

struct RunSummary {
  std::vector<PhoneSummary> phones;
  int refusedFull = 0;       // closed with 4004
  int refusedProtocol = 0;   // subprotocol mismatch (HTTP 400, or upgraded without one)
  int refusedHttp = 0;       // other upgrade failures (wrong path, not an upgrade, TLS failure)
  int discoveryQueries = 0;  // datagrams equal to the discovery identifier
  int discoveryIgnored = 0;  // any other datagram
  int discoveryAnswers = 0;
  int punchDials = 0;
  int punchFailures = 0;
  std::string endReason;
  double seconds = 0;
};

// The score of one phone's motion: the acceleration vector's total
// variation per second, V = sum of |a(i) - a(i-1)| (Euclidean, in g) over
// consecutive samples of one stream, divided by the seconds the stream's
// batches cover; score = round(100 * (1 - exp(-V / 4))). A phone at rest
// scores near 0, a lively dance 60 and more; it never exceeds 100.
int MotionScore(double variationPerSecond);

// What the session needs back from one received text frame.
struct ReceivedMessage {
  std::string className;  // empty when the frame was not a usable message
  LightJSON::JSONPtr body;
};

class Recorder {
 public:
  // Batches that arrive this long after a stop still continue the stopped
  // stream's numbering (they were in flight); later ones are "unrequested".
  explicit Recorder(Clock::duration inFlightGrace = std::chrono::milliseconds(500));

  void SetStart(Clock::time_point start);

  // Called for every well-formed batch, on the network thread and under the
  // recorder's lock (so it must not call back into the recorder): for
  // measurements that need the arrival time of each batch.
  using BatchObserver = std::function<void(int phone, const LightJSON::JSONPtr& batch, Clock::time_point now)>;
  void SetBatchObserver(BatchObserver observer);

  int AddPhone(int phoneId, std::string peer, std::string subprotocol, std::vector<std::string> offered,
               Clock::time_point now);
  ReceivedMessage OnText(int phone, std::string_view text, Clock::time_point now);
  void OnBinary(int phone, size_t bytes);
  void OnOversized(int phone, std::string_view what);

  // The console's side of the handshake, so the phone's echoes can be checked.
  void OnContinueSent(int phone, const LightJSON::JSONPtr& phoneId);
  void OnSyncEndSent(int phone);
  void OnHandshake(int phone, std::string outcome);

  void OnMotionStart(int phone, Clock::time_point now);
  void OnMotionStop(int phone, Clock::time_point now);

  void OnStep(int phone, std::string label, std::string outcome);
  void OnClosed(int phone, CloseInfo info, Clock::time_point now);
  void AddFault(int phone, std::string text);

  void OnRefusedFull();
  void OnRefusedProtocol();
  void OnRefusedHttp();
  void OnDiscoveryDatagram(bool isQuery);
  void OnDiscoveryAnswers(int count);
  void OnPunch(bool connected);
  void SetEndReason(std::string reason);

  RunSummary Snapshot(Clock::time_point now) const;

  static constexpr size_t kMaxCommands = 500;
  static constexpr size_t kMaxFaults = 100;
  static constexpr size_t kMaxCommandText = 2000;

 private:
  struct Motion {
    bool active = false;
    bool stopped = false;
    Clock::time_point lastStop{};
    bool needFreshStream = true;  // the next batch must start at timeStamp 0
    double expectedNext = 0;
    bool haveLast = false;
    double last[3] = {0, 0, 0};
    bool streamOpen = false;
    Clock::time_point streamFirst{}, streamLast{};
    double closedSeconds = 0;
    double variation = 0;
  };
  struct Phone {
    PhoneSummary summary;
    Clock::time_point opened{};
    Clock::time_point closedAt{};
    LightJSON::JSONPtr expectedPhoneId;
    bool continueSent = false;
    bool syncEndSent = false;
    Motion motion;
  };

  Phone* Find(int phone);
  void Fault(Phone& p, std::string text);
  void Count(Phone& p, const std::string& className);
  void OnBatch(Phone& p, const LightJSON::JSONPtr& body, Clock::time_point now);
  void OnHello(Phone& p, const LightJSON::JSONPtr& body);
  void CheckPhoneId(Phone& p, const std::string& className, const LightJSON::JSONPtr& body);
  static void CloseStream(Motion& m);

  const Clock::duration grace_;
  mutable std::mutex mutex_;
  BatchObserver batchObserver_;
  Clock::time_point start_ = Clock::now();
  std::vector<Phone> phones_;
  RunSummary totals_;
};

// Samples per second over the time the batches covered (0 before any): what
// the phone really streamed, beside the rate its hello announced.
double MeasuredRateHz(const PhoneSummary& phone);
std::string SummaryText(const RunSummary& summary);
LightJSON::JSONPtr SummaryJson(const RunSummary& summary);

}  // namespace kx::console_emulator
