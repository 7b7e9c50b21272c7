// kx-load-check: six phones stream motion at 100 Hz to the console emulator
// (in this process, on loopback) for --seconds S (10), then a seventh phone
// connects. Prints, per phone, the samples sent and those the console
// received, the breaks in the batch numbering the console saw, and the
// seventh phone's close status (4004 when the console is full).
//
// Each phone is a real message connection; the handshake and the batches
// are the app's own messages. Exit status 0 when every sample arrived, no
// numbering broke and the seventh was refused with 4004.
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "console_emulator/emulator.h"
#include "console_emulator/scenario.h"
#include "json/json.h"
#include "network/message_connection/ws_msg_connection.h"
#include "network/protocol/message_classes.h"
#include "network/protocol/phone_messages.h"
#include "platform/log/log.h"

namespace ce = kx::console_emulator;
using namespace std::chrono_literals;
using LightJSON::JSON;
using LightJSON::JSONPtr;

namespace {

constexpr int kPhones = 6;
constexpr int kSamplesPerBatch = 4;          // 100 Hz, a batch every 40 ms
constexpr auto kBatchPeriod = 40ms;

// One phone: connects, answers the handshake, streams while asked.
class Phone {
 public:
  Phone(const std::string& url, const std::string& protocol)
      : connection_(url, false, "", {protocol}) {
    // The subscriptions are made in the constructor and the socket is opened only by Connect, so
    // no event can arrive before its handler is in place. The handlers capture this, so a Phone
    // must stay at one address for its whole life.
    subscriptions_.push_back(connection_.OnOpen.Subscribe([this](kx::MsgConnection&) {
      connection_.SendAsync(kx::PhoneMessages::HandshakeHello(100, 40, 2));
    }));
    subscriptions_.push_back(connection_.OnMessage.Subscribe(
        [this](kx::MsgConnection&, const kx::JSONMessageEventArgs& args) { OnMessage(args.Data); }));
    subscriptions_.push_back(connection_.OnClose.Subscribe([this](kx::MsgConnection&, const kx::CloseEventArgs& args) {
      std::lock_guard<std::mutex> lock(mutex_);
      closeCode_ = args.Code;
      streaming_ = false;
      changed_.notify_all();
    }));
  }
  ~Phone() {
    // The flag must be set before the join, since SendLoop ends only when it sees it. Destroying
    // sender_ while still joinable would terminate the process. A phone that was never connected
    // has no thread to join.
    stop_.store(true);
    if (sender_.joinable()) sender_.join();
  }

  void Connect() {
    connection_.ConnectAsync();
    sender_ = std::thread([this] { SendLoop(); });
  }
  void Close() { connection_.CloseAsync(1000, "done"); }
  bool WaitForClose(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate is tested before the first wait, so a close that came earlier is not missed.
    // True means closed with whatever code; the caller still has to compare closeCode.
    return changed_.wait_for(lock, limit, [&] { return closeCode_.has_value(); });
  }
  bool WaitForStreamingEnd(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(mutex_);
    // Needs both flags: streaming_ alone is also false before the console has asked for motion. A
    // phone that closes before streaming ever began therefore waits out the whole limit.
    return changed_.wait_for(lock, limit, [&] { return streamed_ && !streaming_; });
  }
  long sent() const { return sent_.load(); }
  std::optional<uint16_t> closeCode() {
    std::lock_guard<std::mutex> lock(mutex_);
    return closeCode_;
  }

 private:
  // Carries the handshake forward one answer at a time: the console's HandshakeContinue supplies
  // the phone id, which Sync and later SyncEnd send back. The enable and disable messages then
  // only flip streaming_, which SendLoop polls.
  void OnMessage(const JSONPtr& message) {
    if (!message || !message->IsObject()) return;
    const std::string type = message->GetFieldAsString("__class");
    if (type == kx::MessageClass::HandshakeContinue) {
      phoneId_ = static_cast<int>(message->GetFieldAsNumber("phoneID"));
      connection_.SendAsync(kx::PhoneMessages::Sync(phoneId_));
    } else if (type == kx::MessageClass::SyncEnd) {
      connection_.SendAsync(kx::PhoneMessages::SyncEnd(phoneId_));
    } else if (type == kx::MessageClass::EnableAccelValuesSending) {
      std::lock_guard<std::mutex> lock(mutex_);
      // streamed_ is never cleared again, so WaitForStreamingEnd can tell an ended stream from one
      // that has not begun.
      streaming_ = streamed_ = true;
      changed_.notify_all();
    } else if (type == kx::MessageClass::DisableAccelValuesSending) {
      std::lock_guard<std::mutex> lock(mutex_);
      streaming_ = false;
      changed_.notify_all();
    }
  }

  void SendLoop() {
    auto next = std::chrono::steady_clock::now();
    double phase = 0;
    while (!stop_.load()) {
      // The deadline moves on by a fixed 40 ms from the last deadline, not from the time of
      // waking, so the time spent building a batch does not add up to drift. It also moves while
      // idle, so no backlog is sent in a burst when streaming starts.
      next += kBatchPeriod;
      std::this_thread::sleep_until(next);
      {
        // The lock covers only the check. A stop that arrives just after it still lets this batch
        // out, and main allows for such late batches.
        std::lock_guard<std::mutex> lock(mutex_);
        if (!streaming_) continue;
      }
      LightJSON::JSONList batch;
      for (int i = 0; i < kSamplesPerBatch; ++i, phase += 0.1) {
        batch.push_back(JSON::Array({JSON::Number(std::sin(phase)), JSON::Number(std::cos(phase)), JSON::Number(-1)}));
      }
      // fetch_add returns the count before the addition, so each batch is numbered by its first
      // sample: 0, 4, 8 and so on. Numbers advance only for batches handed to the connection, so
      // pauses leave no gap.
      const long first = sent_.fetch_add(kSamplesPerBatch);
      connection_.SendAsync(kx::PhoneMessages::ScoringData(static_cast<int32_t>(first), std::move(batch)));
    }
  }

  kx::WSMsgConnection connection_;
  std::vector<kx::Subscription> subscriptions_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool streaming_ = false;
  bool streamed_ = false;
  std::optional<uint16_t> closeCode_;
  int phoneId_ = 0;
  std::atomic<long> sent_{0};
  std::atomic<bool> stop_{false};
  std::thread sender_;
};

}  // namespace

int main(int argc, char** argv) {
  double seconds = 10;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--seconds" && i + 1 < argc) {
      // atof gives 0 for text that is not a number, and the check after the loop turns 0 or less
      // into the default 10. A --seconds without a value falls through to the usage message and
      // exit status 2.
      seconds = std::atof(argv[++i]);
    } else {
      std::fprintf(stderr, "usage: kx-load-check [--seconds S]\n");
      return 2;
    }
  }
  if (seconds <= 0) seconds = 10;
  kx::log::SetStderrLevel(kx::log::Level::Error);

  std::string error;
  auto scenario = ce::ParseScenario(R"({"name":"load","steps":[{"step":"handshake"},{"step":"motion","seconds":)" +
                                        std::to_string(seconds) + R"(},{"step":"waitClose","timeout":30}]})",
                                    &error);
  if (!scenario) {
    std::fprintf(stderr, "kx-load-check: %s\n", error.c_str());
    return 1;
  }
  ce::EmulatorConfig config;
  config.port = 0;
  config.discovery = false;
  config.discoveryPort = 0;
  ce::ConsoleEmulator console(config, *scenario);
  if (!console.Start(&error)) {
    std::fprintf(stderr, "kx-load-check: the console emulator did not start: %s\n", error.c_str());
    return 1;
  }
  // Asked of the running console, since the configured port 0 is no port a phone could connect to.
  const std::string url = console.WebSocketUrl();
  const std::string protocol = console.config().EffectiveProtocol();

  std::vector<std::unique_ptr<Phone>> phones;
  for (int i = 0; i < kPhones; ++i) {
    phones.push_back(std::make_unique<Phone>(url, protocol));
    phones.back()->Connect();
  }
  // The motion time plus 30 s for connecting and the handshakes: 40 s for the default 10. A
  // timeout is not reported here but shows up in the totals below.
  const auto limit = std::chrono::milliseconds(static_cast<long>(seconds * 1000)) + 30s;
  for (auto& phone : phones) phone->WaitForStreamingEnd(limit);

  // Connects while the six sessions are still open, because they are what fills the console; they
  // must not be closed before this wait is over.
  Phone seventh(url, protocol);
  seventh.Connect();
  const bool refused = seventh.WaitForClose(20s);

  // Let the last batches land, then end the six sessions.
  std::this_thread::sleep_for(500ms);
  // Taken before the phones close, so the figures describe the sessions as they stood after the
  // last batches.
  ce::RunSummary summary = console.Summary();
  for (auto& phone : phones) phone->Close();
  for (auto& phone : phones) phone->WaitForClose(10s);
  console.Stop();

  bool ok = refused && seventh.closeCode() == 4004;
  std::printf("phone  sent  received  batches  late  gaps\n");
  for (int i = 0; i < kPhones; ++i) {
    const ce::PhoneSummary* seen = nullptr;
    for (const auto& p : summary.phones)
      if (p.index == i) seen = &p;
    const long received = seen ? seen->samples : 0;
    const int gaps = seen ? seen->continuityBreaks : -1;
    // Batches already on their way when the console said stop.
    const int late = seen ? seen->unrequestedBatches : 0;
    std::printf("%5d %5ld %9ld %8d %5d %5d\n", i + 1, phones[i]->sent(), received, seen ? seen->batches : 0, late,
                gaps);
    // Late batches are counted apart from the received samples, so they are added back at four
    // samples each: 1000 sent matches 996 received and 1 late batch. A phone the console never
    // listed has gaps of -1 and fails, and so does one that sent nothing.
    ok = ok && received + static_cast<long>(late) * kSamplesPerBatch == phones[i]->sent() && gaps == 0 &&
         phones[i]->sent() > 0;
  }
  const auto code = seventh.closeCode();
  // The temporary string lives until the end of the whole printf call, so its c_str() stays valid
  // while it is printed.
  std::printf("seventh phone: %s\n", code ? ("closed with " + std::to_string(*code)).c_str() : "not closed");
  std::printf("%s\n", ok ? "load check passed" : "load check FAILED");
  return ok ? 0 : 1;
}
