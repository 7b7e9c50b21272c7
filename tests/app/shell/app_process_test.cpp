// The real kinexa-controller binary against the real emulators, over
// loopback: sessions established, ended by either side and refused,
// discovery by broadcast and by pairing code, commands typed on stdin, and
// the pictures a headless run writes.
#include "app_process_fixture.h"
#include "testing/build_paths.h"

namespace kx::shell_testing {
namespace {

// Runs the app through whole sessions and judges each by its exit status, its JSON event lines,
// its stderr and the emulator's own summary. In these runs 0 means success, 1 a session or picture
// that could not be had, and 2 a bad command line. Events are read once the app has ended, and
// Summary comes last because it stops the emulator. Refusals and pairing codes are tables of cases
// run by parameterized suites that share the same process fixture.
TEST_F(AppProcessTest, ASessionOverPinnedTlsCarriesCommandsAndEndsCleanlyOnASignal) {
  Console console = StartConsole({"--no-discovery", "--scenario", kScenarios + "idle.json"}, /*tls=*/true);
  auto args = ConnectArgs(console);
  args.insert(args.end(), {"--motion", "synthetic"});
  // StartApp instead of RunApp, which would close stdin and block until the end; this test types
  // while the session is open.
  app_ = StartApp(args);
  // Typing has to wait for the connection, or the command would have no session to go to.
  ASSERT_TRUE(app_->WaitForLine("\"OnConsoleConnected\"", kRunLimit)) << Diagnostics();
  // A command goes through; lines that are no command (broken JSON, an
  // object without its "root", no verb either) are refused without harm.
  ASSERT_TRUE(app_->Write("this is not json\n{\"direction\":\"LEFT\"}\n{\"root\":\n"
                          "{\"root\":{\"__class\":\"KX_SwipeInput_PhoneCommandData\",\"direction\":\"LEFT\"}}\n"));
  // Gives the app time to read and send the typed lines; a signal sent at once could end the
  // session before the command left.
  std::this_thread::sleep_for(1s);
  app_->Signal(SIGTERM);
  auto status = app_->Wait(kRunLimit);
  // Has to be an ASSERT, since the status is dereferenced next.
  ASSERT_TRUE(status) << Diagnostics();
  EXPECT_EQ(*status, 0) << Diagnostics();

  // ElementsAre demands exactly these names in this order. OnCommandSent is absent because
  // EventNames filters it out; it is checked separately below.
  EXPECT_THAT(EventNames(), ::testing::ElementsAre("OnConnectionOpened", "OnConsoleConnected",
                                                   "OnConsoleDisconnected", "OnLongPressEnabled"));
  JSONPtr connected = Event("OnConsoleConnected");
  // Comparing the whole text fixes the order of the fields as well as their values, so an added
  // field fails here too.
  EXPECT_EQ(JSON::Stringify(connected),
            R"({"event":"OnConsoleConnected","gameVersion":2022,"titleID":"KXPA22001","protocolVersion":5,)"
            R"("platformName":"PS4","consoleName":"Kinexa Console Emulator"})");
  // The signal makes the app the side that ends the session, hence the stage "local" and the
  // going-away code 1001.
  EXPECT_EQ(JSON::Stringify(Event("OnConsoleDisconnected")),
            R"({"event":"OnConsoleDisconnected","errorMessage":"You are disconnected","hadConnection":true,)"
            R"("closeCode":1001,"closeReason":"CLOSE_GOING_AWAY","stage":"local"})");
  EXPECT_THAT(app_->Stderr(), ::testing::HasSubstr("Line 1: unknown verb \"this\": this is not json"));
  EXPECT_THAT(app_->Stderr(),
              ::testing::HasSubstr("Line 2: not sent (a console command is {\"root\":{\"__class\":...}})"));
  EXPECT_THAT(app_->Stderr(), ::testing::HasSubstr("Line 3: not sent (not a JSON object): {\"root\":"));
  std::vector<std::string> sent;
  for (const auto& e : Events()) {
    if (e->GetFieldAsString("event") == "OnCommandSent") sent.push_back(JSON::Stringify(e->GetField("command")));
  }
  // The handshake's own messages, then the typed command as it was typed.
  ASSERT_GE(sent.size(), 2u) << Diagnostics();
  EXPECT_EQ(sent.back(), R"({"root":{"__class":"KX_SwipeInput_PhoneCommandData","direction":"LEFT"}})");

  // The other end's account: the command arrived and the close came from the app with its code,
  // not just according to the app's own events.
  const std::string summary = console.Summary();
  EXPECT_THAT(summary, ::testing::HasSubstr("handshake: completed"));
  EXPECT_THAT(summary, ::testing::HasSubstr("KX_SwipeInput_PhoneCommandData"));
  EXPECT_THAT(summary, ::testing::HasSubstr("closed by the phone: 1001 \"CLOSE_GOING_AWAY\""));
}

TEST_F(AppProcessTest, TheConsoleClosingEndsTheRunWithTheDisconnectionLine) {
  Console console = StartConsole({"--no-discovery", "--scenario", kScenarios + "close_after_handshake.json"});
  // Nothing here tells the app to stop, so RunApp returns because the console closes. An
  // established session still counts as success, unlike the refusals below, which give 1.
  EXPECT_EQ(RunApp(ConnectArgs(console)), 0) << "the session was established" << Diagnostics();
  JSONPtr disconnected = Event("OnConsoleDisconnected");
  ASSERT_TRUE(disconnected) << Diagnostics();
  EXPECT_EQ(disconnected->GetFieldAsString("errorMessage"), "You are disconnected");
  EXPECT_TRUE(disconnected->GetFieldAsBool("hadConnection"));
  EXPECT_TRUE(Event("OnConsoleConnected"));
  // The text is not needed; the call ends the emulator and waits for it.
  console.Summary();
}

TEST_F(AppProcessTest, AConsoleWithAnotherKeyIsRefusedWithTheTlsVerdict) {
  Console pinned = StartConsole({"--no-discovery"}, /*tls=*/true);
  Console other = StartConsole({"--no-discovery"}, /*tls=*/true);
  // The address is that of the second console, while the line below pins the first one's
  // certificate. Overwriting the last argument works because ConnectArgs puts the certificate path
  // there for TLS consoles.
  auto args = ConnectArgs(other);
  args.back() = pinned.certificateFile;  // --pin-cert of the wrong console
  EXPECT_EQ(RunApp(args), 1) << Diagnostics();
  JSONPtr disconnected = Event("OnConsoleDisconnected");
  ASSERT_TRUE(disconnected) << Diagnostics();
  // 1015 is the WebSocket code reserved for a failed TLS handshake. It never travels in a close
  // frame, so the app itself reports it.
  EXPECT_EQ(disconnected->GetFieldAsNumber("closeCode"), 1015);
  EXPECT_EQ(disconnected->GetFieldAsString("tlsVerdict"), "pin-mismatch");
  EXPECT_THAT(app_->Stderr(), ::testing::HasSubstr(", TLS pin-mismatch)"));
  pinned.Summary();
  other.Summary();
}

TEST_F(AppProcessTest, MotionStreamsWhileTheGameAsks) {
  // The app has already ended when Dance returns, so its event list is complete; the emulator
  // still runs until Summary.
  Console console = Dance(2);
  // IsSupersetOf ignores order and other events, such as those of the connection itself.
  EXPECT_THAT(EventNames(), ::testing::IsSupersetOf({"OnShouldStartAccelerometer", "OnShouldStopAccelerometer"}));
  const std::string summary = console.Summary();
  EXPECT_THAT(summary, ::testing::HasSubstr("timeStamp continuous"));
  // The leading space matters: without it, "40 batches" would contain "0 batches" and fail a good
  // run.
  EXPECT_THAT(summary, ::testing::Not(::testing::HasSubstr(" 0 batches"))) << summary;
}

TEST_F(AppProcessTest, TheLinkIsReportedEveryFiveSecondsWhileMotionStreams) {
  // Six seconds of motion outlast the five-second reporting interval, so at least one report falls
  // inside the dance.
  Console console = Dance(6);
  JSONPtr link = Event("OnLinkQuality");
  ASSERT_TRUE(link) << Diagnostics();
  EXPECT_EQ(link->GetFieldAsString("quality"), "good");
  // The first heartbeat goes out five seconds after the opening too, so its
  // answer may or may not be in.
  JSONPtr roundTrip = link->GetField("roundTripMs");
  // The field itself must be present; a round trip not yet known is a JSON null inside it, which
  // the next line lets through.
  ASSERT_TRUE(roundTrip);
  if (!roundTrip->IsNull()) {
    EXPECT_GE(roundTrip->NumberValue(), 0);
    EXPECT_LT(roundTrip->NumberValue(), 1000);
  }
  // Batches leave about every 50 ms of frames, a frame or so late.
  EXPECT_GT(link->GetFieldAsNumber("batchesPerSecond"), 5);
  // One batch per 50 ms makes 20 a second, so the upper bound leaves a little room and the lower
  // one tolerates a much slower run.
  EXPECT_LT(link->GetFieldAsNumber("batchesPerSecond"), 25);
  console.Summary();
}

struct RefusalCase {
  // Becomes the end of the test's name, so it must be unique in its table and hold only letters,
  // digits and underscores.
  const char* name;
  // Console emulator arguments; empty: nothing listens at the address.
  std::vector<std::string> console;
  // Read only when a console is started; the case where nothing listens always uses kV1.
  const char* protocol;  // empty: the console's own
  // The cause the event line and the stderr line carry.
  const char* stage;
  int httpStatus;  // 0: none
};

// WithParamInterface adds GetParam to the process fixture without bringing in a second Test base.
class RefusalTest : public AppProcessTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusalTest, ARefusedConnectionExitsNonZeroWithOneDisconnection) {
  const RefusalCase& c = GetParam();
  std::vector<std::string> args;
  Console console;
  if (c.console.empty()) {
    // The port was free a moment ago and no emulator is started on it, so the attempt fails while
    // connecting, before any HTTP answer.
    args = {"--headless", "--events", "--connect", "http://127.0.0.1:" + std::to_string(FreePort(SOCK_STREAM)),
            "--protocol", kV1};
  } else {
    console = StartConsole(c.console);
    // Changes only what ConnectArgs will pass to the app. The emulator keeps its own protocol, and
    // that mismatch is what gets refused.
    if (*c.protocol) console.protocol = c.protocol;
    args = ConnectArgs(console);
  }
  EXPECT_EQ(RunApp(args), 1) << Diagnostics();
  // The exact list shows both that there was a single disconnection and that neither
  // OnConnectionOpened nor OnConsoleConnected came before it.
  EXPECT_THAT(EventNames(), ::testing::ElementsAre("OnConsoleDisconnected", "OnLongPressEnabled")) << Diagnostics();
  JSONPtr disconnected = Event("OnConsoleDisconnected");
  ASSERT_TRUE(disconnected);
  // The default of true makes a missing field fail the check instead of passing as false.
  EXPECT_FALSE(disconnected->GetFieldAsBool("hadConnection", true));
  // The player's text says little; the extra fields and one stderr line say why.
  EXPECT_EQ(disconnected->GetFieldAsString("errorMessage"), "You are disconnected");
  // 1006 stands for a connection that ended without a close frame, which fits both cases: neither
  // gets as far as an open WebSocket.
  EXPECT_EQ(disconnected->GetFieldAsNumber("closeCode"), 1006);
  EXPECT_EQ(disconnected->GetFieldAsString("stage"), c.stage);
  EXPECT_EQ(disconnected->GetFieldAsNumber("httpStatus"), c.httpStatus);
  // The wording is taken from the event and then looked for in stderr, so the two must agree
  // without the test fixing the text. The check for emptiness keeps that search meaningful.
  const std::string reason = disconnected->GetFieldAsString("closeReason");
  EXPECT_FALSE(reason.empty());
  EXPECT_THAT(app_->Stderr(), ::testing::HasSubstr("kinexa-controller: no session: " + reason + " (close 1006"));
  // There is no process in the case where nothing listens, and Summary would dereference null.
  if (console.process) console.Summary();
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusalTest,
                         ::testing::Values(RefusalCase{"NothingListens", {}, "", "connect", 0},
                                           RefusalCase{"AnotherProtocol", {"--no-discovery"}, "v9.another.protocol",
                                                       "upgrade", 400}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AppProcessTest, DiscoveryOnTheLoopbackBroadcastFindsAndConnectsToTheConsole) {
  // Chosen before either process starts, because both need it: the emulator sends its answers to
  // this port and the app listens on it.
  const uint16_t phonePort = FreePort(SOCK_DGRAM);
  Console console = StartConsole({"--discovery-port", "0", "--discovery-bind", "127.255.255.255", "--answer-port",
                                  std::to_string(phonePort), "--scenario", kScenarios + "close_after_handshake.json"});
  // Zero means the emulator printed no discovery line; going on would send the app to port 0.
  ASSERT_NE(console.discoveryPort, 0);
  EXPECT_EQ(RunApp({"--headless", "--events", "--discover", "--connect-first", "--discovery-port",
                    std::to_string(console.discoveryPort), "--discovery-local-port", std::to_string(phonePort)}),
            0)
      << Diagnostics();
  JSONPtr discovery = Event("OnDiscoveryCompleted");
  ASSERT_TRUE(discovery) << Diagnostics();
  auto consoles = discovery->GetFieldAsArray("consoles");
  // Must stop the test on a wrong count, since element 0 is read next.
  ASSERT_EQ(consoles.size(), 1u);
  EXPECT_EQ(consoles[0]->GetFieldAsString("PairingUrl"), console.PairingUrl());
  EXPECT_EQ(consoles[0]->GetFieldAsString("Protocol"), kV1);
  EXPECT_TRUE(Event("OnConsoleConnected")) << Diagnostics();
  console.Summary();
}

struct PairingCase {
  const char* name;
  // Looked up by the service, which knows a single code, 424242.
  const char* typedCode;
  int exitStatus;
  int errorStatus;  // of errorCodeTest; 0: none
};

class PairingCodeTest : public AppProcessTest, public ::testing::WithParamInterface<PairingCase> {};

// Registers one TLS console with the service, then lets the app search with the typed code. A
// known code must lead to a session; an unknown one must end the search with an error and no
// connection attempt.
TEST_P(PairingCodeTest, TheServiceResolvesTheCodeToTheConsole) {
  const PairingCase& c = GetParam();
  Console console = StartConsole({"--no-discovery", "--protocol", kV2, "--scenario", kScenarios + "idle.json"},
                                 /*tls=*/true);
  JSONPtr entry = JSON::Object();
  entry->SetField("pairingCode", "424242");
  entry->SetField("pairingUrl", console.PairingUrl());
  // The emulator writes this file itself, so it is read only after StartConsole has returned. The
  // app gets no --pin-cert in this test; the certificate is given to the service instead.
  entry->SetField("tlsCertificate", ReadText(console.certificateFile));
  entry->SetField("titleId", "KXPA22001");
  entry->SetField("displayName", "Living room");
  auto service = StartService(JSON::Stringify(entry));
  // StartService records a failure but still returns, so the test stops here before passing an
  // empty address to the app.
  ASSERT_FALSE(serviceUrl_.empty());

  // Nothing answers the broadcast: only the code can find the console.
  const uint16_t phonePort = FreePort(SOCK_DGRAM);
  // The two UDP ports are reserved separately: no emulator uses the first, and the second is the
  // app's own. In the registered case the app ends the session, as the summary check below shows.
  const int status = RunApp({"--headless", "--events", "--discover", "--pairing-code", c.typedCode, "--connect-first",
                             "--service-url", serviceUrl_, "--discovery-port", std::to_string(FreePort(SOCK_DGRAM)),
                             "--discovery-local-port", std::to_string(phonePort), "--for", "9"});
  EXPECT_EQ(status, c.exitStatus) << Diagnostics();
  JSONPtr discovery = Event("OnDiscoveryCompleted");
  ASSERT_TRUE(discovery) << Diagnostics();
  auto consoles = discovery->GetFieldAsArray("consoles");
  if (c.errorStatus == 0) {
    ASSERT_EQ(consoles.size(), 1u) << Diagnostics();
    EXPECT_EQ(consoles[0]->GetFieldAsString("PairingCode"), "424242");
    EXPECT_EQ(consoles[0]->GetFieldAsString("DisplayName"), "Living room");
    EXPECT_EQ(consoles[0]->GetFieldAsString("PairingUrl"), console.PairingUrl());
    // On success the field is present but null; in the other branch it is an object with the
    // status code.
    EXPECT_TRUE(discovery->GetField("errorCodeTest")->IsNull());
    EXPECT_TRUE(Event("OnConsoleConnected")) << Diagnostics();
    // Summary also stops the emulator, so each branch calls it once, here with a check on who
    // closed the session.
    EXPECT_THAT(console.Summary(), ::testing::HasSubstr("closed by the phone: 1001"));
  } else {
    EXPECT_TRUE(consoles.empty());
    JSONPtr error = discovery->GetFieldAsObject("errorCodeTest");
    EXPECT_EQ(error->GetFieldAsNumber("statusCode"), c.errorStatus) << Diagnostics();
    EXPECT_FALSE(Event("OnConnectionOpened"));
    console.Summary();
  }
  service->Signal(SIGTERM);
}

// 424242 is registered, so the run exits 0 with no error; 999999 is not, so the service's 404 ends
// up in the event and the run exits 1.
INSTANTIATE_TEST_SUITE_P(Cases, PairingCodeTest,
                         ::testing::Values(PairingCase{"Registered", "424242", 0, 0},
                                           PairingCase{"Unknown", "999999", 1, 404}),
                         [](const auto& info) { return std::string(info.param.name); });

// Checks the eight signature bytes and that something follows them; the picture is not decoded. A
// missing file reads as empty and gives false.
bool IsPng(const fs::path& file) {
  const std::string bytes = ReadText(file);
  return bytes.size() > 8 && bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0;
}

TEST_F(AppProcessTest, AHeadlessScreenshotIsWritten) {
  const fs::path shot = dir_.path() / "shots" / "phone.png";
  // The parent folder is made first because the app does not create it, as the second half of the
  // test shows.
  fs::create_directories(shot.parent_path());
  EXPECT_EQ(RunApp({"--headless", "--screenshot", shot.string(), "--after", "0.5"}), 0) << Diagnostics();
  EXPECT_TRUE(IsPng(shot)) << Diagnostics();

  // A folder that does not exist cannot hold it: the run says so.
  EXPECT_EQ(RunApp({"--headless", "--screenshot", (dir_.path() / "no" / "such" / "x.png").string(), "--after", "0"}),
            1);
}

TEST_F(AppProcessTest, TheGalleryHasAPictureOfEveryScreen) {
  // The expected pictures come from the assets folder, so a new sample is covered without touching
  // the test: home.json would require home.png.
  std::vector<std::string> samples;
  for (const auto& entry : fs::directory_iterator(std::string(kx::testing::SourceDir()) + "/assets/gallery")) {
    if (entry.path().extension() == ".json") samples.push_back(entry.path().stem().string());
  }
  // With no samples the loop below would check nothing and pass.
  ASSERT_FALSE(samples.empty());
  // Not created here, unlike the screenshot's folder: the gallery run has to make it.
  const fs::path one = dir_.path() / "gallery";
  EXPECT_EQ(RunApp({"--headless", "--gallery", one.string(), "--lang", "fr"}), 0) << Diagnostics();
  for (const auto& sample : samples) EXPECT_TRUE(IsPng(one / (sample + ".png"))) << sample;

  // --lang all makes the same run per language into a folder each; its
  // pictures cost seconds per language, so the suite checks the texts of
  // every language without drawing them (ScreenGalleryTest).
  EXPECT_THAT(app_->Stdout(), ::testing::HasSubstr("gallery: " + std::to_string(samples.size()) + " written, 0 failed"));
}

// No emulator is started; the arguments alone decide the result. Each RunApp replaces app_, so
// every output check belongs to the run just above it.
TEST_F(AppProcessTest, ABadCommandLineExitsTwoWithTheReason) {
  EXPECT_EQ(RunApp({"--headless", "--connect", "http://127.0.0.1:8080"}), 2);
  EXPECT_THAT(app_->Stderr(), ::testing::HasSubstr("--connect needs --protocol"));
  // The protocol is given this time, so the run gets past the first complaint and fails on the
  // certificate file, which was never written.
  EXPECT_EQ(RunApp({"--headless", "--connect", "http://127.0.0.1:8080", "--protocol", kV1, "--pin-cert",
                    (dir_.path() / "missing.pem").string()}),
            2);
  EXPECT_THAT(app_->Stderr(), ::testing::HasSubstr("--pin-cert: cannot read"));
  // Help that was asked for is a success and goes to stdout, while the complaints above go to
  // stderr.
  EXPECT_EQ(RunApp({"--help"}), 0);
  EXPECT_THAT(app_->Stdout(), ::testing::HasSubstr("usage: kinexa-controller"));
}

}  // namespace
}  // namespace kx::shell_testing
