// The real session, over real sockets on loopback, against the console
// emulator: handshake, refusals, closes, the connect limit, heartbeat loss,
// TLS pinning, punch mode and motion streaming.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "console_emulator/emulator.h"
#include "console_emulator/scenario.h"
#include "network/connection/test_certificate.h"
#include "testing/counting_waker.h"
#include "network/motion/accelerometer_handler.h"
#include "network/motion/fake_accelerometer.h"
#include "network/session/session_test_support.h"
#include "platform/build_settings.h"
#include "platform/sensors/accelerometer.h"
#include "platform/sensors/synthetic_dancer.h"
#include "testing/build_paths.h"

namespace kx {
namespace {

namespace ce = console_emulator;
using namespace std::chrono_literals;
using testing::SessionEventLog;
using Strings = std::vector<std::string>;

// Timeouts, refused certificates and ordinary ends are all expected to show this same text, so the
// tests tell them apart by the flag after it, the close code or the log.
constexpr char kDisconnected[] = "You are disconnected";

// Port 0 leaves the choice of a free port to the system, so runs side by side do not collide;
// ConsoleOf reads the real number back. The function shares its name with the type, which is why
// the type is written with its ce:: prefix.
ce::EmulatorConfig EmulatorConfig() {
  ce::EmulatorConfig config;
  config.port = 0;
  config.discovery = false;
  config.discoveryPort = 0;
  config.closeTimeoutSeconds = 1;
  config.upgradeTimeoutSeconds = 5;
  config.punchConnectTimeoutSeconds = 5;
  return config;
}

// Uses EXPECT rather than ASSERT because gtest's fatal checks need a function returning void. Bad
// JSON therefore marks the test as failed and hands back an empty scenario instead of stopping.
ce::Scenario ScenarioOf(const std::string& json) {
  std::string error;
  auto scenario = ce::ParseScenario(json, &error);
  EXPECT_TRUE(scenario) << error;
  return scenario ? *scenario : ce::Scenario{};
}

// The path is built from the source directory, so the working directory does not matter. Tests
// using a bundled file depend on its steps: an edit there can change what they should expect.
ce::Scenario Bundled(const std::string& name) {
  std::string error;
  auto scenario =
      ce::LoadScenario(std::string(kx::testing::SourceDir()) + "/tools/console-emulator/scenarios/" + name, &error);
  EXPECT_TRUE(scenario) << error;
  return scenario ? *scenario : ce::Scenario{};
}

// Tests usually call StartEmulator, then MakeSession, then Connect with ConsoleOf, and wait with
// RunUntil. The engine advances only through Frame, so a plain sleep gives the session no frames,
// while the RunUntil family keeps them coming.
class EmulatorSessionTest : public ::testing::Test {
 protected:
  // The order matters: the event log refers to the session, the session belongs to the engine, and
  // the emulator should outlast the connection. The accelerometer is process-wide state, so it is
  // cleared last, or the next test would inherit it.
  ~EmulatorSessionTest() override {
    events_.reset();
    engine_.reset();  // the session and its connection first
    if (emulator_) emulator_->Stop();
    platform::SetAccelerometer(nullptr);
  }

  ce::ConsoleEmulator& StartEmulator(ce::EmulatorConfig config, ce::Scenario scenario) {
    std::string error;
    // The scenario's console block writes into config.identity, so this has to come before config
    // is moved into the emulator on the next line.
    if (scenario.console && !ce::ApplyConsoleBlock(scenario, {}, &config.identity, &error)) ADD_FAILURE() << error;
    // The new emulator is built before the assignment destroys the old one. A test that starts
    // several in turn stops the previous one first.
    emulator_ = std::make_unique<ce::ConsoleEmulator>(std::move(config), std::move(scenario));
    EXPECT_TRUE(emulator_->Start(&error)) << error;
    return *emulator_;
  }

  // A session with the real WebSocket connection, shorter limits, and
  // (when asked) motion streaming.
  void MakeSession(ConsoleNetworkManager::Settings settings = Defaults(), bool withMotion = false) {
    // The log was built on the old session, so it goes before the engine that owns that session.
    events_.reset();
    engine_.reset();  // one engine at a time
    // Without this the first frame's delta would cover all the time since the previous session's
    // last frame and could use up a time limit at once.
    lastFrame_.reset();
    engine_ = std::make_unique<Engine>();
    Element* root = engine_->CreateElement("App");
    session_ = root->AddComponent<ConsoleNetworkManager>(std::move(settings));
    if (withMotion) root->AddComponent<AccelerometerHandler>();
    // Subscribed before the first frame and before any Connect, so the tests can compare the
    // complete list of events from the start.
    events_ = std::make_unique<SessionEventLog>(*session_);
    Frame();
  }

  static ConsoleNetworkManager::Settings Defaults() {
    ConsoleNetworkManager::Settings settings;
    settings.connectionTimeoutSeconds = 30;  // generous: sanitized builds are slow
    settings.connection.waitTime = 2s;
    settings.connection.punchListenAddress = "127.0.0.1";
    return settings;
  }

  // Call it after StartEmulator, since the port is known only then. The protocol is copied from
  // the emulator's own config so both sides agree, and with tls the emulator's own certificate
  // becomes the pinned one.
  ConsoleServer ConsoleOf(const ce::ConsoleEmulator& emulator, bool tls = false) {
    ConsoleServer console = testing::TestConsole((tls ? "https://127.0.0.1:" : "http://127.0.0.1:") +
                                                 std::to_string(emulator.Port()));
    console.Protocol = emulator.config().EffectiveProtocol();
    if (tls) console.TlsCertificate = emulator.CertificatePem();
    return console;
  }

  // Frames paced by the real clock, so that every limit is in real seconds.
  void Frame() {
    auto now = std::chrono::steady_clock::now();
    // The first frame has no predecessor and counts as 1/60 s. After that the delta is the
    // measured gap: frames 10 ms apart give 0.01, so a limit of 0.5 takes about half a second.
    double delta = lastFrame_ ? std::chrono::duration<double>(now - *lastFrame_).count() : 1.0 / 60;
    lastFrame_ = now;
    engine_->Frame(delta);
  }
  // The condition is tested before the deadline and before any frame, so one that already holds
  // returns true without running a frame. It returns false on timeout, so callers wrap it in
  // ASSERT_TRUE where later checks depend on it.
  bool RunUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = 20s) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(2ms);
      Frame();
    }
    return true;
  }
  // Counts everything logged so far, so an event that has already happened satisfies it at once.
  // Clear the log before waiting for a second event of the same kind.
  bool RunUntilEvent(const std::string& prefix, std::chrono::milliseconds limit = 20s) {
    return RunUntil([&] { return events_->Count(prefix) > 0; }, limit);
  }
  void RunFor(std::chrono::milliseconds time) {
    auto end = std::chrono::steady_clock::now() + time;
    // The extra second keeps RunUntil's own deadline behind the end time, so the result can be
    // ignored.
    RunUntil([&] { return std::chrono::steady_clock::now() >= end; }, time + 1s);
  }
  // Takes a new snapshot on each call and looks at the first phone only. Before a phone has
  // connected it gives an empty summary, so wait conditions may poll it early; an emulator must
  // already exist.
  ce::PhoneSummary Phone() {
    ce::RunSummary run = emulator_->Summary();
    return run.phones.empty() ? ce::PhoneSummary{} : run.phones[0];
  }
  // Gives the first disconnection since the log was made or cleared, or an empty string, so a
  // missing event shows up as a failed comparison.
  std::string Disconnection() const {
    for (const auto& line : events_->lines())
      if (line.rfind("OnConsoleDisconnected", 0) == 0) return line;
    return "";
  }

  // Declared first, so it is set up before the other members and destroyed after them.
  testing::SessionEnvironment environment_;
  log::LogCapture log_;
  std::unique_ptr<ce::ConsoleEmulator> emulator_;
  std::unique_ptr<Engine> engine_;
  // Not owned: the engine's element holds the component, so the pointer is valid only as long as
  // engine_ keeps that engine.
  ConsoleNetworkManager* session_ = nullptr;
  std::unique_ptr<SessionEventLog> events_;
  std::optional<std::chrono::steady_clock::time_point> lastFrame_;
};

TEST_F(EmulatorSessionTest, TheHandshakeCompletesAndTheConsoleSeesAWellBehavedPhone) {
  StartEmulator(EmulatorConfig(), ce::DefaultScenario());
  MakeSession();
  session_->Connect(ConsoleOf(*emulator_));
  ASSERT_TRUE(RunUntilEvent("OnConsoleConnected"));
  const ce::ConsoleIdentity& id = emulator_->config().identity;
  // substr(2) drops the two characters in front of the version number: two letters followed by
  // 2019 would be reported as 2019, the same number GameVersion gives below.
  EXPECT_EQ(events_->lines(), (Strings{"OnConnectionOpened", "OnConsoleConnected(" + id.kxVersion.substr(2) + "," +
                                                                  id.titleId + ",5," + id.platformName + "," +
                                                                  id.consoleName + ")"}));
  EXPECT_EQ(session_->GameVersion(), std::stoi(id.kxVersion.substr(2)));
  EXPECT_EQ(session_->connectionState(), ConnectionState::Connected);
  // The emulator keeps its own record, which may lag behind the phone's event, so it is polled
  // before one snapshot is taken for the checks.
  ASSERT_TRUE(RunUntil([&] { return Phone().handshake == "completed"; }));
  ce::PhoneSummary phone = Phone();
  EXPECT_EQ(phone.subprotocol, "v1.kx.controller.discovery");
  EXPECT_EQ(phone.offeredProtocols, (Strings{"v1.kx.controller.discovery"}));
  EXPECT_TRUE(phone.helloSeen);
  EXPECT_EQ(phone.clientVersion, "0.1");
  EXPECT_EQ(phone.accelAcquisitionLatency, 40);
  EXPECT_EQ(phone.accelMaxRange, 4);
  EXPECT_EQ(phone.envelopeFaults, 0);
  // The streamed text is evaluated only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(phone.faults.empty()) << phone.faults.front();

  session_->Disconnect();
  ASSERT_TRUE(RunUntilEvent("OnConsoleDisconnected"));
  EXPECT_EQ(Disconnection(), std::string("OnConsoleDisconnected(") + kDisconnected + ",true)");
  ASSERT_TRUE(RunUntil([&] { return Phone().closed; }));
  EXPECT_EQ(Phone().close.code, 1001);
  EXPECT_EQ(Phone().close.reason, "CLOSE_GOING_AWAY");
  EXPECT_TRUE(Phone().close.byPhone);
}

// Each way the console ends a session, and what the player is told.
TEST_F(EmulatorSessionTest, TheConsolesRefusalsAndClosesReachThePlayer) {
  struct Case {
    const char* name;
    ce::Scenario scenario;
    // The full expected log line. Its final flag is false when the console closes with 1000 before
    // the handshake and true when it does so afterwards; close code 4004 gives true even with no
    // handshake step.
    std::string disconnection;
    // True where the phone itself refuses after hearing the console's answer, so the emulator must
    // see a 1001 close coming from the phone.
    bool phoneClosesWithGoingAway;
  };
  std::vector<Case> cases;
  cases.push_back({"no free slot", ScenarioOf(R"({"steps":[{"step":"close","code":4004,"reason":"full"}]})"),
                   "OnConsoleDisconnected(You cannot connect more than 6 players.,true)", false});
  cases.push_back({"closed before the handshake",
                   ScenarioOf(R"({"steps":[{"step":"awaitHello"},{"step":"close","code":1000}]})"),
                   "OnConsoleDisconnected(You are disconnected,false)", false});
  cases.push_back({"closed after the handshake", Bundled("close_after_handshake.json"),
                   "OnConsoleDisconnected(You are disconnected,true)", false});
  cases.push_back({"protocol 6", Bundled("protocol6.json"),
                   "OnConsoleDisconnected(A new version of Kinexa Controller is available. Please update the app "
                   "before connecting.,true)",
                   true});
  // The counterpart of the protocol 6 case: version 5 is accepted, so the session lasts until the
  // console's own close and no update message appears.
  cases.push_back({"protocol 5 written out",
                   ScenarioOf(R"({"steps":[{"step":"handshake","answer":{"protocolVersion":5,"kxVersion":2019}},)"
                              R"({"step":"close","code":1000}]})"),
                   "OnConsoleDisconnected(You are disconnected,true)", false});
  cases.push_back({"no phone scoring", Bundled("refuse_scoring.json"),
                   "OnConsoleDisconnected(The console is not set to use mobile scoring, please change this in the "
                   "Extras menu onscreen and try again.,true)",
                   true});
  // Not const, because each scenario is moved out of its case.
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (emulator_) emulator_->Stop();
    StartEmulator(EmulatorConfig(), std::move(c.scenario));
    MakeSession();
    session_->Connect(ConsoleOf(*emulator_));
    ASSERT_TRUE(RunUntilEvent("OnConsoleDisconnected"));
    EXPECT_EQ(Disconnection(), c.disconnection);
    // Exactly one report, followed by the long press switched off.
    RunFor(100ms);
    EXPECT_EQ(events_->Count("OnConsoleDisconnected"), 1u);
    auto lines = events_->lines();
    auto at = std::find(lines.begin(), lines.end(), c.disconnection);
    ASSERT_NE(at, lines.end());
    // Guards the dereference below: the disconnection might be the last line in the log.
    ASSERT_NE(at + 1, lines.end());
    EXPECT_EQ(*(at + 1), "OnLongPressEnabled(false)");
    EXPECT_EQ(session_->connectionState(), ConnectionState::Disconnected);
    if (c.phoneClosesWithGoingAway) {
      ASSERT_TRUE(RunUntil([&] { return Phone().closed; }));
      EXPECT_TRUE(Phone().close.byPhone);
      EXPECT_EQ(Phone().close.code, 1001);
    }
  }
}

TEST_F(EmulatorSessionTest, AConsoleThatNeverAnswersRunsIntoTheConnectLimit) {
  // The 30 s wait keeps the console silent far longer than the 0.5 s limit set below, so it is the
  // phone that ends the attempt.
  StartEmulator(EmulatorConfig(), ScenarioOf(R"({"steps":[{"step":"awaitHello"},{"step":"wait","seconds":30}]})"));
  ConsoleNetworkManager::Settings settings = Defaults();
  settings.connectionTimeoutSeconds = 0.5;
  MakeSession(settings);
  session_->Connect(ConsoleOf(*emulator_));
  ASSERT_TRUE(RunUntilEvent("OnConsoleDisconnected"));
  // The socket opened but no OnConsoleConnected follows: the limit covers the handshake too, not
  // just reaching the console.
  EXPECT_EQ(events_->lines(), (Strings{"OnConnectionOpened", "OnConsoleDisconnected(You are disconnected,false)",
                                       "OnLongPressEnabled(false)"}));
  ASSERT_TRUE(RunUntil([&] { return Phone().closed; }));
  EXPECT_EQ(Phone().close.code, 1001);
  EXPECT_TRUE(Phone().close.byPhone);
}

TEST_F(EmulatorSessionTest, AConsoleThatStopsAnsweringPingsIsFoundByTheHeartbeat) {
  StartEmulator(EmulatorConfig(), ScenarioOf(R"({"steps":[{"step":"handshake"},{"step":"stopPong","seconds":0}]})"));
  ConsoleNetworkManager::Settings settings = Defaults();
  // A short period and a short wait let the loss show well within RunUntil's 20 s.
  settings.connection.heartbeatPeriod = 100ms;
  settings.connection.waitTime = 500ms;
  MakeSession(settings);
  session_->Connect(ConsoleOf(*emulator_));
  ASSERT_TRUE(RunUntilEvent("OnConsoleConnected"));
  ASSERT_TRUE(RunUntilEvent("OnConsoleDisconnected"));
  EXPECT_EQ(Disconnection(), "OnConsoleDisconnected(You are disconnected,true)");
  // The session itself sent nothing and asked for no close: the transport
  // noticed the silence.
  EXPECT_FALSE(log_.Contains("giving up"));
  ASSERT_TRUE(RunUntil([&] { return Phone().closed; }));
  EXPECT_EQ(Phone().messages, 3);  // hello, sync, sync end
  // A 1001 here would mean the phone had closed in the orderly way, as Disconnect does.
  EXPECT_NE(Phone().close.code, 1001);
}

TEST_F(EmulatorSessionTest, TlsConnectsOnlyToTheConsoleWhoseKeyIsPinned) {
  ce::EmulatorConfig config = EmulatorConfig();
  config.tls = true;
  StartEmulator(config, ce::DefaultScenario());
  MakeSession();
  session_->Connect(ConsoleOf(*emulator_, true));
  ASSERT_TRUE(RunUntilEvent("OnConsoleConnected"));
  session_->Disconnect();
  ASSERT_TRUE(RunUntilEvent("OnConsoleDisconnected"));

  // The same console, but the phone was told of another certificate.
  events_->Clear();
  // Same address and port as before, so the certificate is the only thing that differs.
  ConsoleServer impostor = ConsoleOf(*emulator_, true);
  impostor.TlsCertificate = testing::TestCertificate::Generate(build::KX_CERT_IMPORT_PASSWORD).certificatePem;
  session_->Connect(impostor);
  ASSERT_TRUE(RunUntilEvent("OnConsoleDisconnected"));
  // OnConnectionOpened is absent: the attempt fails before the connection counts as open.
  EXPECT_EQ(events_->lines(), (Strings{"OnConsoleDisconnected(You are disconnected,false)", "OnLongPressEnabled(false)"}));
  EXPECT_EQ(emulator_->Summary().phones.size(), 1u);  // the second never got a session
}

TEST_F(EmulatorSessionTest, InPunchModeTheConsoleConnectsBackToThePhone) {
  MakeSession();
  ConsoleServer console = testing::TestConsole("http://127.0.0.1:9");  // never dialled
  console.RequiresPunchPairing = true;
  int32_t port = 0;
  std::string consoleIP;
  // The local port is known only when this event fires, so the emulator is started inside the
  // handler and told to dial that port. Until then there is no emulator, and Phone() must not be
  // called.
  auto sub = session_->OnPunchPairing.Subscribe([&](int32_t localPort, const std::string& ip) {
    port = localPort;
    consoleIP = ip;
    ce::EmulatorConfig config = EmulatorConfig();
    config.punchConnect = "127.0.0.1:" + std::to_string(localPort);
    StartEmulator(config, ce::DefaultScenario());
  });
  session_->Connect(console);
  ASSERT_TRUE(RunUntilEvent("OnConsoleConnected"));
  EXPECT_GT(port, 0);
  EXPECT_EQ(consoleIP, "127.0.0.1:9");
  EXPECT_EQ(events_->lines()[0], "OnPunchPairing(" + std::to_string(port) + ",127.0.0.1:9)");
  EXPECT_TRUE(log_.Has(log::Level::Info, "NAT Punch - Accepting server connection on port " + std::to_string(port)));
}

TEST_F(EmulatorSessionTest, APunchThatNobodyAnswersEndsWithTheNatPunchStatus) {
  ConsoleNetworkManager::Settings settings = Defaults();
  // Far below the 30 s connect limit, so the accept wait is what runs out. No emulator is started,
  // so nobody dials in.
  settings.connection.acceptTimeout = 300ms;
  MakeSession(settings);
  ConsoleServer console = testing::TestConsole("http://127.0.0.1:9");
  console.RequiresPunchPairing = true;
  session_->Connect(console);
  ASSERT_TRUE(RunUntilEvent("OnConsoleDisconnected"));
  EXPECT_EQ(events_->Count("OnPunchPairing"), 1u);
  EXPECT_EQ(Disconnection(), "OnConsoleDisconnected(You are disconnected,false)");
  // The player sees the ordinary text; the status in the log is what marks this as a failed punch.
  EXPECT_TRUE(log_.Contains("[ConsoleNetworkManager] Update - Close status 1016"));
}

TEST_F(EmulatorSessionTest, MotionIsStreamedInContinuousBatchesThatRestartAtZero) {
  platform::SetAccelerometer(std::make_shared<platform::SyntheticDancer>());
  StartEmulator(EmulatorConfig(), ScenarioOf(R"({"endAfterPhones":1,"steps":[{"step":"handshake"},)"
                                             R"({"step":"motion","seconds":1},{"step":"wait","seconds":0.3},)"
                                             R"({"step":"motion","seconds":1},{"step":"wait","seconds":0.3}]})"));
  MakeSession(Defaults(), true);
  session_->Connect(ConsoleOf(*emulator_));
  ASSERT_TRUE(RunUntilEvent("OnConsoleConnected"));
  // The script has five steps: handshake, motion, wait, motion, wait. It needs about 2.6 s, and
  // either sign of its end will do.
  ASSERT_TRUE(RunUntil([&] { return emulator_->Finished() || Phone().steps.size() >= 5; }, 30s));
  ce::PhoneSummary phone = Phone();
  EXPECT_EQ(phone.motionRequests, 2);
  EXPECT_EQ(phone.badBatches, 0);
  EXPECT_EQ(phone.unrequestedBatches, 0);
  EXPECT_TRUE(phone.timeStampContinuous);
  EXPECT_EQ(phone.continuityBreaks, 0);
  // About 100 readings a second over two seconds of streaming, in batches
  // of at most ten about every 50 ms.
  EXPECT_GT(phone.samples, 100);
  // Two seconds at about 100 readings each make roughly 200, so the bounds allow half as many
  // either way for slow machines.
  EXPECT_LT(phone.samples, 300);
  // With at most ten readings in a batch, 200 samples need at least 20 batches. Integer division
  // rounds down, so a partly filled last batch cannot fail the check.
  EXPECT_GE(phone.batches, phone.samples / 10);
  EXPECT_GT(phone.motionScore, 30);
  EXPECT_EQ(events_->Count("OnShouldStartAccelerometer"), 2u);
  EXPECT_EQ(events_->Count("OnShouldStopAccelerometer"), 2u);
}

// Readings gathered in one frame are split on the way out; the console sees
// each batch's size and first sample number.
TEST_F(EmulatorSessionTest, TwentyFiveQueuedReadingsReachTheConsoleAsBatchesOfTenTenAndFive) {
  auto accelerometer = std::make_shared<testing::FakeAccelerometer>();
  platform::SetAccelerometer(accelerometer);
  StartEmulator(EmulatorConfig(), ScenarioOf(R"({"steps":[{"step":"handshake"},{"step":"motion","seconds":30}]})"));
  // Guards batches and xs, which the observer fills while the test thread reads them.
  std::mutex lock;
  std::vector<std::pair<double, size_t>> batches;  // timeStamp, samples
  std::vector<double> xs;
  // Installed before the session connects, so no batch can slip past it.
  emulator_->recorder().SetBatchObserver([&](int, const LightJSON::JSONPtr& batch, ce::Clock::time_point) {
    std::lock_guard guard(lock);
    const auto& samples = batch->GetField("accelData")->Elements();
    batches.emplace_back(batch->GetFieldAsNumber("timeStamp"), samples.size());
    for (const auto& sample : samples) xs.push_back(sample->Elements()[0]->NumberValue());
  });
  MakeSession(Defaults(), true);
  session_->Connect(ConsoleOf(*emulator_));
  ASSERT_TRUE(RunUntilEvent("OnShouldStartAccelerometer"));
  // Delivered only after the start event, when the console has asked for motion. The 30 s motion
  // step keeps the request open for the rest of the test.
  accelerometer->DeliverNextFrame(25);
  auto samplesSeen = [&] {
    std::lock_guard guard(lock);
    return xs.size();
  };
  ASSERT_TRUE(RunUntil([&] { return samplesSeen() >= 25; }));
  // Leaves time for a surplus or repeated batch to arrive, so the exact comparison below would
  // catch it.
  RunFor(100ms);
  EXPECT_TRUE(Phone().timeStampContinuous);
  // Taken only once the frames are done, since holding it longer would block the observer.
  // samplesSeen locks the same non-recursive mutex and must not be called after this.
  std::lock_guard guard(lock);
  // Each timeStamp is the number of samples sent before the batch: readings 0 to 9 carry 0, 10 to
  // 19 carry 10, and the last five carry 20.
  EXPECT_EQ(batches, (std::vector<std::pair<double, size_t>>{{0, 10}, {10, 10}, {20, 5}}));
  std::vector<double> expected;
  for (int i = 0; i < 25; ++i) expected.push_back(i);
  // The fake numbers its readings in the first axis, so equality with 0 to 24 shows that none was
  // lost, repeated or reordered.
  EXPECT_EQ(xs, expected);
}

TEST_F(EmulatorSessionTest, InterfaceMessagesArriveAsEvents) {
  StartEmulator(EmulatorConfig(), Bundled("dance.json"));
  MakeSession(Defaults(), true);
  session_->Connect(ConsoleOf(*emulator_));
  // The counts below are taken as soon as this event appears, so the scenario has to send the
  // other messages before the transition.
  ASSERT_TRUE(RunUntilEvent("OnTriggerTransition", 30s));
  EXPECT_EQ(events_->Count("OnInputMessageReceived"), 1u);
  EXPECT_GE(events_->Count("OnUIMessageReceived"), 1u);
  EXPECT_EQ(events_->Count("OnPhoneShouldPlaySound(1)"), 1u);
  EXPECT_EQ(events_->Count("OnTriggerTransition(Get ready!)"), 1u);
}

}  // namespace
}  // namespace kx

namespace kx {
namespace {

// Over real sockets the connection does its work on its own thread: a
// connected session lets the frame loop sleep, and the console's next
// message wakes it.
TEST_F(EmulatorSessionTest, AConnectedSessionSleepsUntilTheConsoleSpeaks) {
  // The one-second wait leaves a quiet stretch after the handshake in which the idle time can be
  // measured before the message comes.
  StartEmulator(EmulatorConfig(), ScenarioOf(R"({"steps":[{"step":"handshake"},{"step":"wait","seconds":1},
      {"step":"send","message":{"__class":"KX_PlaySound_ConsoleCommandData","soundIndex":3}}]})"));
  MakeSession();
  testing::CountingWaker waker;
  session_->Connect(ConsoleOf(*emulator_));
  ASSERT_TRUE(RunUntilEvent("OnConsoleConnected"));
  // The baseline is read before the idle check, so a wake arriving in between still counts towards
  // the wait below.
  const int wakes = waker.wakes();
  EXPECT_GT(session_->IdleSeconds(), 1) << "nothing due before the next link report";
  // No frame runs during this wait, so the wake has to come from outside the frame loop.
  ASSERT_TRUE(waker.WaitForWakes(wakes + 1));
  EXPECT_EQ(session_->IdleSeconds(), 0) << "the message waits for the frame thread";
  // A single frame is enough to turn the waiting message into its event.
  Frame();
  EXPECT_EQ(events_->Count("OnPhoneShouldPlaySound(3)"), 1u);
}

}  // namespace
}  // namespace kx
