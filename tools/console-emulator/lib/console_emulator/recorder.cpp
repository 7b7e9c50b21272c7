/*
 * Keeps a record for each phone, fed by event calls that name the phone by the index it got when
 * it was added. Public methods take one mutex, and the private helpers rely on it being held
 * already, since the mutex is not recursive. A text frame is parsed, unwrapped from its envelope
 * and passed on by class to the hello, sync or batch checks, which note deviations as faults
 * instead of rejecting the phone. The console's own sends must be reported before the phone's
 * replies arrive, or those replies count as too early. A snapshot copies everything and works out
 * the derived figures, and the text and JSON reports are built from that copy without the lock.
 */
#include "console_emulator/recorder.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "console_emulator/wire.h"

namespace kx::console_emulator {

using LightJSON::JSON;
using LightJSON::JSONPtr;

namespace {

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The time one batch stands for when a stream has a single batch: the phone
// sends about every 50 ms.
constexpr double kBatchPeriodSeconds = 0.05;
// A longer silence inside a stream is not counted as moving time.
constexpr double kStreamGapSeconds = 1.0;
constexpr double kScoreScale = 4.0;  // g per second for a score of 63

// Uses the default stream format of six significant digits without trailing zeros, so 40.0 prints
// as "40" and 0.05 as "0.05".
std::string Number(double v) {
  std::ostringstream out;
  out << v;
  return out.str();
}

// A null pointer stands for an absent member, so fault texts read "is nothing" instead of
// dereferencing it.
std::string Describe(const JSONPtr& value) { return value ? JSON::Stringify(value) : std::string("nothing"); }

// The finite test is needed because infinity equals its own floor and would otherwise pass as
// whole.
bool IsWhole(double v) { return std::isfinite(v) && v == std::floor(v); }

}  // namespace

// Maps an unbounded rate onto 0 to 100 with diminishing gains: 1 g per second gives 22, 4 gives 63
// and 12 gives 95. The negated comparison also sends NaN to 0, which a plain "<= 0" test would let
// through to lround.
int MotionScore(double variationPerSecond) {
  if (!(variationPerSecond > 0)) return 0;
  double score = 100.0 * (1.0 - std::exp(-variationPerSecond / kScoreScale));
  return static_cast<int>(std::lround(std::clamp(score, 0.0, 100.0)));
}

Recorder::Recorder(Clock::duration inFlightGrace) : grace_(inFlightGrace) {}

// Until this is called, run time counts from the recorder's construction.
void Recorder::SetStart(Clock::time_point start) {
  std::lock_guard lock(mutex_);
  start_ = start;
}

// The pointer leads into the phones_ vector, so it is valid only while the lock is held: adding a
// phone may move the elements. An index out of range gives null, and callers then ignore the
// event.
Recorder::Phone* Recorder::Find(int phone) {
  if (phone < 0 || static_cast<size_t>(phone) >= phones_.size()) return nullptr;
  return &phones_[static_cast<size_t>(phone)];
}

// Keeps the first kMaxFaults texts and only counts the rest, so a phone that misbehaves on every
// message cannot grow the record without end. The true total is the list's size plus
// faultsDropped.
void Recorder::Fault(Phone& p, std::string text) {
  if (p.summary.faults.size() < kMaxFaults) {
    p.summary.faults.push_back(std::move(text));
  } else {
    ++p.summary.faultsDropped;
  }
}

// A linear search over a vector keeps the classes in order of first arrival, which a map would
// lose; the reports print them in that order.
void Recorder::Count(Phone& p, const std::string& className) {
  ++p.summary.messages;
  for (auto& [name, count] : p.summary.messageCounts) {
    if (name == className) {
      ++count;
      return;
    }
  }
  p.summary.messageCounts.emplace_back(className, 1);
}

// The returned index is the phone's position in phones_ and the key for all later calls. Entries
// are never removed, so it stays valid after the phone closes. It is separate from phoneId, the
// player slot.
int Recorder::AddPhone(int phoneId, std::string peer, std::string subprotocol, std::vector<std::string> offered,
                       Clock::time_point now) {
  std::lock_guard lock(mutex_);
  Phone p;
  p.summary.index = static_cast<int>(phones_.size());
  p.summary.phoneId = phoneId;
  p.summary.peer = std::move(peer);
  p.summary.subprotocol = std::move(subprotocol);
  p.summary.offeredProtocols = std::move(offered);
  p.opened = now;
  phones_.push_back(std::move(p));
  return static_cast<int>(phones_.size() - 1);
}

// Parsing comes before the lock, so a large frame does not hold up other threads. The result has
// an empty class name when the text is not JSON, the envelope yields no class or the phone index
// is unknown.
ReceivedMessage Recorder::OnText(int phone, std::string_view text, Clock::time_point now) {
  JSONPtr document = JSON::TryParse(text);
  std::lock_guard lock(mutex_);
  Phone* p = Find(phone);
  if (!p) return {};
  if (!document) {
    ++p->summary.malformed;
    Fault(*p, "text frame that is not JSON: " + std::string(text.substr(0, 200)));
    return {};
  }
  wire::PhoneEnvelope envelope = wire::OpenPhoneEnvelope(document);
  // An envelope fault alone does not end the handling: if a class name was still found, the
  // message is counted and checked like any other.
  if (!envelope.fault.empty()) {
    ++p->summary.envelopeFaults;
    Fault(*p, "envelope: " + envelope.fault + " in " + JSON::Stringify(document).substr(0, 200));
  }
  if (envelope.className.empty()) return {};
  Count(*p, envelope.className);
  const std::string& cls = envelope.className;
  if (cls == wire::kScoringData) {
    OnBatch(*p, envelope.body, now);
  } else if (cls == wire::kHello) {
    OnHello(*p, envelope.body);
  } else if (cls == wire::kSync || cls == wire::kSyncEnd) {
    CheckPhoneId(*p, cls, envelope.body);
  } else if (p->summary.commands.size() < kMaxCommands) {
    // The text is cut at kMaxCommandText characters, so a long command may no longer be valid
    // JSON; SummaryJson allows for that.
    p->summary.commands.push_back(JSON::Stringify(document).substr(0, kMaxCommandText));
  } else {
    ++p->summary.commandsDropped;
  }
  return {envelope.className, envelope.body};
}

// Stores what the phone announced and notes each deviation as its own fault. A second hello is a
// fault too, yet its values replace the earlier ones. A member that is missing or not a number
// leaves its stored value as it was.
void Recorder::OnHello(Phone& p, const JSONPtr& body) {
  PhoneSummary& s = p.summary;
  if (s.helloSeen) Fault(p, "a second hello");
  s.helloSeen = true;
  JSONPtr version = body->GetField("clientVersion");
  s.clientVersion = version && version->IsString() ? version->AsString() : "";
  if (s.clientVersion != "0.1") Fault(p, "hello clientVersion is " + Describe(version) + ", expected \"0.1\"");
  struct NumberMember {
    const char* name;
    double* into;
  } numbers[] = {{"accelAcquisitionFreqHz", &s.accelAcquisitionFreqHz},
                 {"accelAcquisitionLatency", &s.accelAcquisitionLatency},
                 {"accelMaxRange", &s.accelMaxRange}};
  for (const auto& member : numbers) {
    JSONPtr value = body->GetField(member.name);
    if (!value || !value->IsNumber()) {
      Fault(p, std::string("hello ") + member.name + " is " + Describe(value) + ", expected a number");
      continue;
    }
    *member.into = value->NumberValue();
  }
  // When a first hello lacks the latency, the stored value is still 0, so this adds a fault to the
  // one from the loop above.
  if (s.accelAcquisitionLatency != 40) {
    Fault(p, "hello accelAcquisitionLatency is " + Number(s.accelAcquisitionLatency) + ", expected 40");
  }
  const auto& entries = body->Children().entries();
  static const char* order[] = {"__class", "clientVersion", "accelAcquisitionFreqHz", "accelAcquisitionLatency",
                                "accelMaxRange"};
  // The size test comes first and also guards the loop, which indexes five entries. An extra,
  // missing or moved member gives one fault for the whole hello.
  bool inOrder = entries.size() == 5;
  for (size_t i = 0; inOrder && i < 5; ++i) inOrder = entries[i].first == order[i];
  if (!inOrder) Fault(p, "hello members are not __class, clientVersion, accelAcquisitionFreqHz, "
                         "accelAcquisitionLatency, accelMaxRange in this order");
}

// Checks the phone's sync and sync end against what the console has sent so far. Either one needs
// the handshake answer first, and a sync end also needs the console's own sync end. Only the first
// missing step is reported, but the member and value checks still run.
void Recorder::CheckPhoneId(Phone& p, const std::string& className, const JSONPtr& body) {
  bool isSync = className == wire::kSync;
  if (!p.continueSent) {
    Fault(p, className + " before the handshake answer");
  } else if (!isSync && !p.syncEndSent) {
    Fault(p, className + " before the console's sync end");
  }
  JSONPtr id = body->GetField("phoneID");
  const auto& entries = body->Children().entries();
  // Testing the size first keeps entries[1] within range.
  if (entries.size() != 2 || entries[1].first != "phoneID") Fault(p, className + " members are not __class, phoneID");
  if (p.expectedPhoneId && p.expectedPhoneId->IsNumber()) {
    // The phone is expected to echo the whole part of the number it was given: after 3.7 it must
    // send 3. If the console sent something other than a number, the echoed value is not compared.
    double expected = std::trunc(p.expectedPhoneId->NumberValue());
    if (!id || !id->IsNumber() || id->NumberValue() != expected) {
      Fault(p, className + " phoneID is " + Describe(id) + ", expected " + Number(expected));
    }
  }
}

// Adds the open stream's length to the total. One batch period is added because the last batch
// covers time too: batches at 0, 0.05 and 0.10 s count as 0.15 s, and a lone batch as 0.05 s.
// Dropping the last sample keeps the jump between two streams out of the variation. On a stream
// already closed it adds no time.
void Recorder::CloseStream(Motion& m) {
  if (m.streamOpen) m.closedSeconds += Seconds(m.streamLast - m.streamFirst) + kBatchPeriodSeconds;
  m.streamOpen = false;
  m.haveLast = false;
}

// OnBatch calls the observer under this same lock, so it cannot be replaced in the middle of a
// call.
void Recorder::SetBatchObserver(BatchObserver observer) {
  std::lock_guard lock(mutex_);
  batchObserver_ = std::move(observer);
}

// Checks the shape of the whole batch before changing any motion state, then the numbering, then
// measures the movement. A malformed batch adds only to badBatches and the faults; the expected
// number stays, so the next good batch is still compared with the old one.
void Recorder::OnBatch(Phone& p, const JSONPtr& body, Clock::time_point now) {
  PhoneSummary& s = p.summary;
  Motion& m = p.motion;
  JSONPtr stamp = body->GetField("timeStamp");
  JSONPtr data = body->GetField("accelData");
  std::string shape;
  if (!stamp || !stamp->IsNumber() || !IsWhole(stamp->NumberValue()) || stamp->NumberValue() < 0) {
    shape = "timeStamp is " + Describe(stamp) + ", expected a whole number 0 or more";
  } else if (!data || !data->IsArray() || data->Elements().empty() || data->Elements().size() > 10) {
    shape = "accelData must be an array of 1 to 10 samples";
  } else {
    for (const JSONPtr& sample : data->Elements()) {
      bool ok = sample && sample->IsArray() && sample->Elements().size() == 3;
      // The ok in the condition stops at the first bad value and keeps a sample of the wrong
      // length from being indexed.
      for (size_t i = 0; ok && i < 3; ++i) {
        const JSONPtr& v = sample->Elements()[i];
        ok = v && v->IsNumber() && std::isfinite(v->NumberValue());
      }
      if (!ok) {
        shape = "a sample is not three numbers: " + Describe(sample);
        break;
      }
    }
  }
  if (!shape.empty()) {
    ++s.badBatches;
    Fault(p, "bad batch: " + shape);
    return;
  }

  // After a stop, batches may still arrive for the length of grace_, 500 ms by default. A phone
  // that was never started has no stop to measure from, so its batches are unrequested at once.
  bool inFlight = !m.active && m.stopped && now - m.lastStop <= grace_;
  if (!m.active && !inFlight) {
    // Only the first such batch is written as a fault, since a phone that keeps streaming would
    // soon fill the list; the counter has the rest. These batches still count in the totals and
    // the measurement below.
    if (s.unrequestedBatches == 0) Fault(p, "batches while the accelerometer was not asked for");
    ++s.unrequestedBatches;
  }

  // The observer gets the player slot, not the recorder's index. It sees unrequested batches as
  // well, before their numbering is checked.
  if (batchObserver_) batchObserver_(p.summary.phoneId, body, now);
  double ts = stamp->NumberValue();
  size_t count = data->Elements().size();
  ++s.batches;
  s.samples += static_cast<long>(count);

  bool continuous;
  if (m.needFreshStream) {
    // Right after a start, batches still in flight from the stopped stream may
    // continue its numbering; the phone's first batch of the new stream is 0.
    bool oldStream = m.stopped && now - m.lastStop <= grace_ && ts == m.expectedNext && ts != 0;
    // Suppose the old stream would go on at 120 when the console stops and restarts it. A batch at
    // 120 within the grace time passes and the wait for 0 goes on; the batch at 0 then ends it.
    continuous = ts == 0 || oldStream;
    if (ts == 0) m.needFreshStream = false;
    if (!continuous) {
      Fault(p, "timeStamp " + Number(ts) + " opens a stream, expected 0");
      // Ending the wait here means one bad opening is reported once; later batches are held to the
      // numbering it began.
      m.needFreshStream = false;
    }
  } else {
    continuous = ts == m.expectedNext;
    if (!continuous) Fault(p, "timeStamp " + Number(ts) + ", expected " + Number(m.expectedNext));
  }
  if (!continuous) {
    ++s.continuityBreaks;
    s.timeStampContinuous = false;
  }
  // The timeStamp counts samples, so a batch at 20 with 5 samples must be followed by 25. The
  // count follows what was received even after a break: if 20 was expected and 30 came with 10
  // samples, that is one break and 40 is next.
  m.expectedNext = ts + static_cast<double>(count);

  // This must run before streamLast is updated, as it compares with the previous batch. Batches at
  // 0 and 1.5 s become two streams of 0.05 s each, not one of 1.55 s.
  if (m.streamOpen && Seconds(now - m.streamLast) > kStreamGapSeconds) CloseStream(m);
  if (!m.streamOpen) {
    m.streamOpen = true;
    m.streamFirst = now;
  }
  m.streamLast = now;
  for (const JSONPtr& sample : data->Elements()) {
    double v[3];
    for (size_t i = 0; i < 3; ++i) v[i] = sample->Elements()[i]->NumberValue();
    // The first sample of a stream only sets the reference. The last sample carries over from
    // batch to batch, so the step between two batches counts as well. Going from (0, 0, 1) to (3,
    // 4, 1) adds 5.
    if (m.haveLast) {
      double dx = v[0] - m.last[0], dy = v[1] - m.last[1], dz = v[2] - m.last[2];
      m.variation += std::sqrt(dx * dx + dy * dy + dz * dz);
    }
    std::copy(v, v + 3, m.last);
    m.haveLast = true;
  }
}

// Binary frames have their own counter and are not part of the messages total.
void Recorder::OnBinary(int phone, size_t bytes) {
  std::lock_guard lock(mutex_);
  if (Phone* p = Find(phone)) {
    ++p->summary.binaryFrames;
    Fault(*p, "binary frame of " + std::to_string(bytes) + " bytes");
  }
}

void Recorder::OnOversized(int phone, std::string_view what) {
  std::lock_guard lock(mutex_);
  if (Phone* p = Find(phone)) Fault(*p, std::string(what));
}

// Must be called before the phone's sync is handled, since CheckPhoneId reads both values set
// here.
void Recorder::OnContinueSent(int phone, const JSONPtr& phoneId) {
  std::lock_guard lock(mutex_);
  if (Phone* p = Find(phone)) {
    p->continueSent = true;
    p->expectedPhoneId = phoneId;
  }
}

void Recorder::OnSyncEndSent(int phone) {
  std::lock_guard lock(mutex_);
  if (Phone* p = Find(phone)) p->syncEndSent = true;
}

void Recorder::OnHandshake(int phone, std::string outcome) {
  std::lock_guard lock(mutex_);
  if (Phone* p = Find(phone)) p->summary.handshake = std::move(outcome);
}

// Closing the stream keeps the pause before the restart out of the motion time. The expected
// number is kept on purpose: OnBatch needs it to recognise late batches of the stopped stream.
void Recorder::OnMotionStart(int phone, Clock::time_point) {
  std::lock_guard lock(mutex_);
  if (Phone* p = Find(phone)) {
    ++p->summary.motionRequests;
    CloseStream(p->motion);
    p->motion.active = true;
    p->motion.needFreshStream = true;
  }
}

// Leaves the stream open, so batches still in flight extend it; only the grace time starts here.
void Recorder::OnMotionStop(int phone, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  if (Phone* p = Find(phone)) {
    p->motion.active = false;
    p->motion.stopped = true;
    p->motion.lastStop = now;
  }
}

void Recorder::OnStep(int phone, std::string label, std::string outcome) {
  std::lock_guard lock(mutex_);
  if (Phone* p = Find(phone)) p->summary.steps.push_back({std::move(label), std::move(outcome)});
}

// The first report of a close wins. Later ones change neither the reason nor the closing time, so
// the session's length stays fixed.
void Recorder::OnClosed(int phone, CloseInfo info, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  if (Phone* p = Find(phone)) {
    if (p->summary.closed) return;
    p->summary.closed = true;
    p->summary.close = std::move(info);
    p->closedAt = now;
  }
}

void Recorder::AddFault(int phone, std::string text) {
  std::lock_guard lock(mutex_);
  if (Phone* p = Find(phone)) Fault(*p, std::move(text));
}

void Recorder::OnRefusedFull() {
  std::lock_guard lock(mutex_);
  ++totals_.refusedFull;
}

void Recorder::OnRefusedProtocol() {
  std::lock_guard lock(mutex_);
  ++totals_.refusedProtocol;
}

void Recorder::OnRefusedHttp() {
  std::lock_guard lock(mutex_);
  ++totals_.refusedHttp;
}

// The conditional picks the counter itself, not a copy, so the increment lands in totals_.
void Recorder::OnDiscoveryDatagram(bool isQuery) {
  std::lock_guard lock(mutex_);
  ++(isQuery ? totals_.discoveryQueries : totals_.discoveryIgnored);
}

void Recorder::OnDiscoveryAnswers(int count) {
  std::lock_guard lock(mutex_);
  totals_.discoveryAnswers += count;
}

// Failed dials count in punchDials too, so failures are a share of the dials and not an addition
// to them.
void Recorder::OnPunch(bool connected) {
  std::lock_guard lock(mutex_);
  ++totals_.punchDials;
  if (!connected) ++totals_.punchFailures;
}

// Keeps the first reason that is not empty, so what ended the run is not overwritten by what
// follows from it during shutdown.
void Recorder::SetEndReason(std::string reason) {
  std::lock_guard lock(mutex_);
  if (totals_.endReason.empty()) totals_.endReason = std::move(reason);
}

// Can be called at any moment, also while phones are connected. An open phone's time runs to now,
// a closed one's to its close.
RunSummary Recorder::Snapshot(Clock::time_point now) const {
  std::lock_guard lock(mutex_);
  RunSummary run = totals_;
  run.seconds = Seconds(now - start_);
  for (const Phone& p : phones_) {
    PhoneSummary s = p.summary;
    s.seconds = Seconds((s.closed ? p.closedAt : now) - p.opened);
    // Works on a copy so that the running stream can be closed for the sums without ending the
    // real one. Motion time therefore reaches to the last batch, not to now.
    Motion m = p.motion;
    CloseStream(m);
    s.motionSeconds = m.closedSeconds;
    // A phone that sent no good batch has zero seconds; the test avoids dividing by it and gives a
    // score of 0.
    s.motionVariationPerSecond = m.closedSeconds > 0 ? m.variation / m.closedSeconds : 0;
    s.motionScore = MotionScore(s.motionVariationPerSecond);
    run.phones.push_back(std::move(s));
  }
  return run;
}

// Ten batches of 2 samples, 50 ms apart, cover 0.45 + 0.05 = 0.5 s, which gives 20 / 0.5 = 40 Hz.
// Without the added batch period the rate would come out too high.
double MeasuredRateHz(const PhoneSummary& s) {
  return s.motionSeconds > 0 ? static_cast<double>(s.samples) / s.motionSeconds : 0.0;
}

// Reads only the given copy, so it needs no lock. Times and rates are rounded by scaling, such as
// 12.34 to 123 to 12.3; the JSON report keeps them unrounded.
std::string SummaryText(const RunSummary& run) {
  std::ostringstream out;
  out << "=== console emulator summary ===\n";
  out << "run: " << Number(std::round(run.seconds * 10) / 10) << " s, ended by "
      << (run.endReason.empty() ? "nothing yet" : run.endReason) << "\n";
  out << "phones: " << run.phones.size() << " served, " << run.refusedFull << " refused (no free slot, 4004), "
      << run.refusedProtocol << " with a wrong subprotocol, " << run.refusedHttp << " failed upgrades\n";
  out << "discovery: " << run.discoveryQueries << " queries, " << run.discoveryAnswers << " answers sent, "
      << run.discoveryIgnored << " other datagrams ignored\n";
  if (run.punchDials) out << "punch: " << run.punchDials << " dials, " << run.punchFailures << " failed\n";
  for (const PhoneSummary& s : run.phones) {
    out << "--- phone " << s.index << " (phoneID " << s.phoneId << ", " << s.peer << ", subprotocol "
        << (s.subprotocol.empty() ? "none" : "\"" + s.subprotocol + "\"") << ")\n";
    out << "  handshake: " << s.handshake;
    if (s.helloSeen) {
      out << " (hello: clientVersion \"" << s.clientVersion << "\", announced freq "
          << Number(s.accelAcquisitionFreqHz) << " Hz, latency " << Number(s.accelAcquisitionLatency) << ", max range " << Number(s.accelMaxRange) << ")";
    }
    out << "\n  messages: " << s.messages;
    for (const auto& [name, count] : s.messageCounts) out << "\n    " << name << " x" << count;
    out << "\n  bad input: " << s.malformed << " not JSON, " << s.binaryFrames << " binary, " << s.envelopeFaults
        << " envelope faults\n";
    out << "  motion: " << s.motionRequests << " requests, " << s.batches << " batches, " << s.samples
        << " samples, timeStamp " << (s.timeStampContinuous ? "continuous" : "NOT continuous") << " ("
        << s.continuityBreaks << " breaks), " << s.badBatches << " bad, " << s.unrequestedBatches
        << " unrequested; measured rate " << Number(std::round(MeasuredRateHz(s) * 10) / 10) << " Hz; score "
        << s.motionScore << "/100 (" << Number(std::round(s.motionSeconds * 100) / 100)
        << " s)\n";
    // The heading counts dropped commands too, so it may exceed the number of lines listed below
    // it. The faults heading does the same.
    out << "  commands: " << s.commands.size() + static_cast<size_t>(s.commandsDropped) << "\n";
    for (const std::string& c : s.commands) out << "    " << c << "\n";
    if (!s.steps.empty()) {
      out << "  steps:\n";
      for (const StepOutcome& step : s.steps) out << "    " << step.label << ": " << step.outcome << "\n";
    }
    if (!s.faults.empty()) {
      out << "  faults: " << s.faults.size() + static_cast<size_t>(s.faultsDropped) << "\n";
      for (const std::string& f : s.faults) out << "    " << f << "\n";
    }
    if (s.closed) {
      out << "  closed by " << (s.close.byPhone ? "the phone" : "the console") << ": " << s.close.code;
      if (!s.close.reason.empty()) out << " \"" << s.close.reason << "\"";
      if (!s.close.error.empty()) out << " (" << s.close.error << ")";
      out << " after " << Number(std::round(s.seconds * 10) / 10) << " s\n";
    } else {
      out << "  still open after " << Number(std::round(s.seconds * 10) / 10) << " s\n";
    }
  }
  return out.str();
}

// Builds the same report for programs. The lists and objects of a phone are present even when
// empty, so a reader need not test for their keys.
LightJSON::JSONPtr SummaryJson(const RunSummary& run) {
  JSONPtr root = JSON::Object();
  root->SetField("seconds", run.seconds);
  root->SetField("endReason", run.endReason);
  root->SetField("refusedFull", run.refusedFull);
  root->SetField("refusedProtocol", run.refusedProtocol);
  root->SetField("refusedHttp", run.refusedHttp);
  JSONPtr discovery = JSON::Object();
  discovery->SetField("queries", run.discoveryQueries);
  discovery->SetField("answers", run.discoveryAnswers);
  discovery->SetField("ignored", run.discoveryIgnored);
  root->SetField("discovery", discovery);
  JSONPtr punch = JSON::Object();
  punch->SetField("dials", run.punchDials);
  punch->SetField("failures", run.punchFailures);
  root->SetField("punch", punch);
  JSONPtr phones = JSON::Array();
  for (const PhoneSummary& s : run.phones) {
    JSONPtr p = JSON::Object();
    p->SetField("index", s.index);
    p->SetField("phoneID", s.phoneId);
    p->SetField("peer", s.peer);
    p->SetField("subprotocol", s.subprotocol);
    JSONPtr offered = JSON::Array();
    for (const std::string& o : s.offeredProtocols) offered->Elements().push_back(JSON::String(o));
    p->SetField("offeredProtocols", offered);
    p->SetField("seconds", s.seconds);
    p->SetField("handshake", s.handshake);
    JSONPtr hello = JSON::Object();
    hello->SetField("seen", s.helloSeen);
    hello->SetField("clientVersion", s.clientVersion);
    hello->SetField("accelAcquisitionFreqHz", s.accelAcquisitionFreqHz);
    hello->SetField("accelAcquisitionLatency", s.accelAcquisitionLatency);
    hello->SetField("accelMaxRange", s.accelMaxRange);
    p->SetField("hello", hello);
    p->SetField("messages", s.messages);
    JSONPtr counts = JSON::Object();
    for (const auto& [name, count] : s.messageCounts) counts->SetField(name, count);
    p->SetField("messageCounts", counts);
    p->SetField("malformed", s.malformed);
    p->SetField("binaryFrames", s.binaryFrames);
    p->SetField("envelopeFaults", s.envelopeFaults);
    JSONPtr motion = JSON::Object();
    motion->SetField("requests", s.motionRequests);
    motion->SetField("batches", s.batches);
    // The width of long differs between platforms; the cast gives a fixed 64-bit type.
    motion->SetField("samples", static_cast<int64_t>(s.samples));
    motion->SetField("timeStampContinuous", s.timeStampContinuous);
    motion->SetField("continuityBreaks", s.continuityBreaks);
    motion->SetField("badBatches", s.badBatches);
    motion->SetField("unrequestedBatches", s.unrequestedBatches);
    motion->SetField("seconds", s.motionSeconds);
    motion->SetField("variationPerSecond", s.motionVariationPerSecond);
    motion->SetField("score", s.motionScore);
    motion->SetField("rateHz", MeasuredRateHz(s));
    p->SetField("motion", motion);
    JSONPtr commands = JSON::Array();
    for (const std::string& c : s.commands) {
      // Commands were stored as text and are parsed again so that they appear as nested JSON
      // instead of escaped strings. One that was cut short and no longer parses goes in as a plain
      // string.
      JSONPtr parsed = JSON::TryParse(c);
      commands->Elements().push_back(parsed ? parsed : JSON::String(c));
    }
    p->SetField("commands", commands);
    p->SetField("commandsDropped", s.commandsDropped);
    JSONPtr steps = JSON::Array();
    for (const StepOutcome& step : s.steps) {
      JSONPtr e = JSON::Object();
      e->SetField("label", step.label);
      e->SetField("outcome", step.outcome);
      steps->Elements().push_back(e);
    }
    p->SetField("steps", steps);
    JSONPtr faults = JSON::Array();
    for (const std::string& f : s.faults) faults->Elements().push_back(JSON::String(f));
    p->SetField("faults", faults);
    p->SetField("faultsDropped", s.faultsDropped);
    if (s.closed) {
      JSONPtr close = JSON::Object();
      close->SetField("byPhone", s.close.byPhone);
      close->SetField("code", s.close.code);
      close->SetField("reason", s.close.reason);
      close->SetField("error", s.close.error);
      p->SetField("close", close);
    } else {
      // A phone still connected has null here, which tells it apart from one that closed with
      // empty reason and error texts.
      p->SetField("close", JSON::Null());
    }
    phones->Elements().push_back(p);
  }
  root->SetField("phones", phones);
  return root;
}

}  // namespace kx::console_emulator
