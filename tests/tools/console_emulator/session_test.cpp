// The emulator's WebSocket side against a phone written from the wire format:
// the upgrade, the handshake, the player slots, the scenario steps and what
// is recorded of the phone.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "console_emulator/tls_identity.h"
#include "emulator_fixture.h"
#include "socket_helpers.h"
#include "testing/temp_dir.h"

namespace kx::console_emulator::test {
namespace {

using Ms = std::chrono::milliseconds;

// The label must match in full, the outcome only by its start: rfind with position 0 can match at
// index 0 alone. So "closed: 1006" also accepts an outcome that goes on with a reason, and one
// matching step is enough.
bool HasStep(const PhoneSummary& s, const std::string& label, const std::string& outcomeStart) {
  return std::any_of(s.steps.begin(), s.steps.end(), [&](const StepOutcome& o) {
    return o.label == label && o.outcome.rfind(outcomeStart, 0) == 0;
  });
}

// Gives one line per step for the failure messages of the HasStep checks, so a failed match shows
// which outcomes were recorded instead.
std::string StepsText(const PhoneSummary& s) {
  std::string text;
  for (const StepOutcome& o : s.steps) text += o.label + ": " + o.outcome + "\n";
  return text;
}

// Every row starts its own emulator, because the mismatch mode is part of the configuration handed
// to Start. The names are compared exactly: another version or another letter case counts as not
// offered.
TEST_F(EmulatorTest, SubprotocolIsSelectedOnlyWhenOffered) {
  struct Case {
    const char* name;
    std::vector<std::string> offered;
    ProtocolMismatch mode;
    bool upgrades;
    int status;
    std::string selected;
  };
  const Case cases[] = {
      {"exact", {kProtocol}, ProtocolMismatch::Reject, true, 101, kProtocol},
      {"among others", {"chat", kProtocol}, ProtocolMismatch::Reject, true, 101, kProtocol},
      {"other version", {"v2.kx.controller.discovery"}, ProtocolMismatch::Reject, false, 400, ""},
      {"different case", {"V1.kx.controller.discovery"}, ProtocolMismatch::Reject, false, 400, ""},
      {"none offered", {}, ProtocolMismatch::Reject, false, 400, ""},
      {"mismatch ignored", {"v2.kx.controller.discovery"}, ProtocolMismatch::Ignore, true, 101, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EmulatorConfig config = TestConfig();
    config.protocolMismatch = c.mode;
    Start(config);
    ClientOptions options;
    options.protocols = c.offered;
    auto phone = Phone(options);
    EXPECT_EQ(phone->Upgrade().ok, c.upgrades) << phone->Upgrade().error;
    EXPECT_EQ(phone->Upgrade().status, c.status);
    EXPECT_EQ(phone->Upgrade().subprotocol, c.selected);
    // A refused phone must be able to learn from the 400 body which protocol the console wants.
    if (c.status == 400) {
      EXPECT_NE(phone->Upgrade().body.find(kProtocol), std::string::npos) << phone->Upgrade().body;
    }
    // An empty selection covers the ignored mismatch as well as the refused ones. In the "mismatch
    // ignored" row refusedProtocol is therefore expected to be 1 although the upgrade gives 101
    // and the phone is on record.
    bool mismatch = c.selected.empty();
    EXPECT_TRUE(Eventually([&] { return Summary().refusedProtocol == (mismatch ? 1 : 0); }));
    EXPECT_TRUE(Eventually([&] { return Summary().phones.size() == (c.upgrades ? 1u : 0u); }));
    // The client goes before its console, so the next row starts with nothing of this one still
    // connected.
    phone.reset();
    emulator_->Stop();
  }
}

// Two different refusals: an upgrade on an unknown path gets 404, while a plain GET on the right
// path gets 400 because it asks for no upgrade.
TEST_F(EmulatorTest, OtherPathsAndPlainHttpAreRefused) {
  Start();
  ClientOptions options;
  options.path = "/phone";
  auto phone = Phone(options);
  EXPECT_FALSE(phone->Upgrade().ok);
  EXPECT_EQ(phone->Upgrade().status, 404);
  // The count is awaited before the plain GET is sent, so the 1 can only come from the refused
  // path.
  EXPECT_TRUE(Eventually([&] { return Summary().refusedHttp == 1; }));
  auto reply = ExchangeLine(emulator_->Port(), "GET /smartphone HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  EXPECT_EQ(reply.value_or("none"), "HTTP/1.1 400 Bad Request\r\n");
  // A refused upgrade takes no player slot.
  auto good = Phone();
  ASSERT_TRUE(good->Upgrade().ok);
  RunPhoneHandshake(*good, 1);
}

TEST_F(EmulatorTest, HandshakeAnswersWithTheConfiguredIdentity) {
  EmulatorConfig config = TestConfig();
  // The quotes in the console name are there on purpose: the answer has to escape them to stay
  // valid JSON.
  config.identity = {4, "kx2031", "title-x", "NX", "Den \"2\""};
  // A first id other than 1 shows that the slot number in the answer and in the summary follows
  // the configuration.
  config.firstPhoneId = 3;
  Start(config);
  auto phone = Phone();
  ASSERT_TRUE(phone->Upgrade().ok) << phone->Upgrade().error;
  EXPECT_EQ(phone->Upgrade().subprotocol, kProtocol);
  auto answer = RunPhoneHandshake(*phone, 3);
  // The answer is compared as a whole string, which also pins the order of the fields, with
  // "__class" in front, and the absence of spaces.
  EXPECT_EQ(answer.value_or(""),
            R"({"__class":"KX_PhoneDataCmdHandshakeContinue","protocolVersion":4,"kxVersion":"kx2031",)"
            R"("titleID":"title-x","phoneID":3,"platformName":"NX","consoleName":"Den \"2\""})");
  // The phone can hold the answer before the console has dealt with the phone's last handshake
  // message, so the summary is awaited and not read at once. The checks below all use this one
  // snapshot.
  PhoneSummary s = PhoneOnce([](const PhoneSummary& p) { return p.handshake == "completed"; });
  EXPECT_EQ(s.handshake, "completed");
  EXPECT_TRUE(s.helloSeen);
  EXPECT_EQ(s.clientVersion, "0.1");
  EXPECT_EQ(s.accelAcquisitionLatency, 40);
  EXPECT_EQ(s.accelMaxRange, 4);
  EXPECT_EQ(s.phoneId, 3);
  // gtest evaluates the streamed part only when the expectation fails, so front() is not called on
  // an empty list.
  EXPECT_TRUE(s.faults.empty()) << s.faults.front();
  EXPECT_EQ(s.messages, 3);
}

TEST_F(EmulatorTest, PhoneEchoesThatDisagreeAreRecordedAsFaults) {
  Start();
  auto phone = Phone();
  ASSERT_TRUE(phone->Upgrade().ok);
  // Sync before the answer, then a hello with the wrong latency, then a sync
  // for another player slot.
  phone->SendText(PhoneMessage("KX_PhoneDataCmdSync", R"("phoneID":1)"));
  // Two values in this hello are wrong, the version as well as the latency, and each must give its
  // own fault. The other two fields raise no fault that is checked here.
  phone->SendText(PhoneMessage("KX_PhoneDataCmdHandshakeHello",
                               R"("clientVersion":"0.2","accelAcquisitionFreqHz":0,"accelAcquisitionLatency":41,"accelMaxRange":4)"));
  // Waiting for the answer also shows that a faulty hello is still answered. Without the wait the
  // next sync could count as too early, and its wrong phoneID would not be what is tested.
  ASSERT_TRUE(phone->NextMessage());
  phone->SendText(PhoneMessage("KX_PhoneDataCmdSync", R"("phoneID":2)"));
  // Four is the sum of one early sync, two wrong hello values and one wrong phoneID. Waiting for
  // fewer could take the snapshot before the last fault is in.
  PhoneSummary s = PhoneOnce([](const PhoneSummary& p) { return p.faults.size() >= 4; });
  std::string faults;
  for (const std::string& f : s.faults) faults += f + "\n";
  EXPECT_NE(faults.find("KX_PhoneDataCmdSync before the handshake answer"), std::string::npos) << faults;
  EXPECT_NE(faults.find("clientVersion is \"0.2\""), std::string::npos) << faults;
  EXPECT_NE(faults.find("accelAcquisitionLatency is 41, expected 40"), std::string::npos) << faults;
  EXPECT_NE(faults.find("KX_PhoneDataCmdSync phoneID is 2, expected 1"), std::string::npos) << faults;
}

TEST_F(EmulatorTest, SeventhPhoneIsClosedWith4004AndAFreedSlotIsReused) {
  Start();
  std::vector<std::unique_ptr<PhoneClient>> phones;
  // Each phone finishes its handshake before the next one connects, so ids are given in order and
  // phones[i] holds player slot i + 1.
  for (int id = 1; id <= 6; ++id) {
    phones.push_back(Phone());
    ASSERT_TRUE(phones.back()->Upgrade().ok) << phones.back()->Upgrade().error;
    ASSERT_TRUE(RunPhoneHandshake(*phones.back(), id)) << "phone " << id;
  }
  auto seventh = Phone();
  ASSERT_TRUE(seventh->Upgrade().ok) << "the refusal comes as a close, after the upgrade";
  ASSERT_TRUE(seventh->WaitClosed());
  EXPECT_EQ(seventh->Closed().code, 4004);
  EXPECT_EQ(seventh->Closed().reason, "No free player slot");
  EXPECT_FALSE(seventh->NextMessage(Ms(100))) << "no handshake for a refused phone";
  EXPECT_EQ(Summary().refusedFull, 1);
  // The seventh phone shows up in refusedFull only; it gets no entry among the phones.
  EXPECT_EQ(Summary().phones.size(), 6u);

  // Index 2 is the phone in slot 3, both in this vector and in the summary, which lists phones in
  // the order they connected.
  phones[2]->Close(1001, "CLOSE_GOING_AWAY");
  ASSERT_TRUE(Eventually([&] { return Summary().phones[2].closed; }));
  std::unique_ptr<PhoneClient> again;
  // The slot is free once the session has wound down.
  ASSERT_TRUE(Eventually([&] {
    again = Phone();
    return again->Upgrade().ok && !again->WaitClosed(Ms(500));
  }));
  // The new phone must get the freed id 3, not a seventh one.
  EXPECT_TRUE(RunPhoneHandshake(*again, 3));
}

TEST_F(EmulatorTest, MalformedInputIsRecordedAndTheSessionCarriesOn) {
  // The wait step keeps the session reading while the junk comes in, and the send step after it
  // shows that the session can still talk to the phone.
  Start(TestConfig(), ScenarioOf(R"({"steps": [
      {"step": "handshake"},
      {"step": "waitFor", "class": "ChangeRow_PhoneCommandData", "timeout": 30},
      {"step": "send", "message": {"__class": "KX_PlaySound_ConsoleCommandData", "soundIndex": 2}}]})"));
  auto phone = Phone();
  ASSERT_TRUE(phone->Upgrade().ok);
  ASSERT_TRUE(RunPhoneHandshake(*phone, 1));
  // Each entry is wrong in one way, so that the counters checked below can be told apart. The last
  // one is a proper envelope whose only sample has two values, where the batches accepted
  // elsewhere have three per sample.
  const std::string junk[] = {
      "not json at all",
      R"({"__class":"ChangeRow_PhoneCommandData","rowIndex":1})",        // no root wrapper
      R"({"root":{"rowIndex":1,"__class":"ChangeItem_PhoneCommandData"}})",  // class not first
      R"({"root":{"rowIndex":1}})",                                      // no class
      "[1,2,3]",
      PhoneMessage("KX_PhoneScoringData", R"("timeStamp":0,"accelData":[[1,2]])"),
  };
  for (const std::string& text : junk) ASSERT_TRUE(phone->SendText(text)) << text;
  // The length is passed explicitly because the data starts with a zero byte; built from the
  // literal alone, the string would be empty.
  ASSERT_TRUE(phone->SendBinary(std::string("\x00\x01\x02", 3)));
  const std::string last = PhoneMessage("ChangeRow_PhoneCommandData", R"("rowIndex":3)");
  ASSERT_TRUE(phone->SendText(last));
  EXPECT_EQ(phone->NextMessage().value_or("nothing"), R"({"__class":"KX_PlaySound_ConsoleCommandData","soundIndex":2})");
  // The unwrapped ChangeRow above may already satisfy the wait, so the summary is read once the last
  // message sent, which the console handles after all the others, is on record.
  PhoneSummary s = PhoneOnce([&](const PhoneSummary& p) {
    return p.steps.size() == 3 && std::find(p.commands.begin(), p.commands.end(), last) != p.commands.end();
  });
  // The junk adds up like this: "not json at all" is the one malformed text. The missing root, the
  // late class, the missing class and the bare array make four envelope faults. The short sample
  // makes one bad batch, which is not counted in batches.
  EXPECT_EQ(s.malformed, 1);
  EXPECT_EQ(s.binaryFrames, 1);
  EXPECT_EQ(s.envelopeFaults, 4);
  EXPECT_EQ(s.badBatches, 1);
  EXPECT_EQ(s.batches, 0);
  EXPECT_TRUE(HasStep(s, "waitFor", "received ChangeRow_PhoneCommandData")) << StepsText(s);
  EXPECT_FALSE(s.closed);
}

TEST_F(EmulatorTest, MessageOverTheLimitClosesWith1009) {
  EmulatorConfig config = TestConfig();
  config.maxMessageBytes = 1024;
  Start(config);
  auto phone = Phone();
  ASSERT_TRUE(phone->Upgrade().ok);
  // The padding alone is 2000 bytes against a limit of 1024, so the message is too long whatever
  // the envelope adds. No handshake comes first: the limit holds from the first message on.
  phone->SendText(PhoneMessage("X", "\"pad\":\"" + std::string(2000, 'a') + "\""));
  ASSERT_TRUE(phone->WaitClosed());
  EXPECT_EQ(phone->Closed().code, 1009) << phone->Closed().error;
  PhoneSummary s = PhoneOnce([](const PhoneSummary& p) { return p.closed; });
  EXPECT_EQ(s.close.code, 1009);
  // The console started this close, so it must not be put down to the phone, even though the
  // phone's message caused it.
  EXPECT_FALSE(s.close.byPhone);
}

TEST_F(EmulatorTest, TextThatIsNotUtf8FailsTheConnectionWith1007) {
  Start();
  auto phone = Phone();
  ASSERT_TRUE(phone->Upgrade().ok);
  // The bytes 0xff and 0xfe cannot occur anywhere in UTF-8, so the text frame itself is invalid,
  // before its JSON matters.
  phone->SendText(PhoneMessage("\xff\xfe"));
  ASSERT_TRUE(phone->WaitClosed());
  EXPECT_EQ(phone->Closed().code, 1007) << phone->Closed().error;
  PhoneSummary s = PhoneOnce([](const PhoneSummary& p) { return p.closed; });
  EXPECT_EQ(s.close.code, 1007);
  // This has to be an ASSERT, since the next line calls back(), which needs at least one fault.
  ASSERT_FALSE(s.faults.empty());
  EXPECT_NE(s.faults.back().find("protocol violation"), std::string::npos) << s.faults.back();
}

TEST_F(EmulatorTest, MotionIsAskedForAndTheBatchesAreRecorded) {
  // The motion step sends the enable message, lets 0.5 s pass and then sends the disable message.
  // The three batches have to arrive within that time to count as requested.
  Start(TestConfig(), ScenarioOf(R"({"steps": [{"step": "handshake"}, {"step": "motion", "seconds": 0.5}]})"));
  auto phone = Phone();
  ASSERT_TRUE(phone->Upgrade().ok);
  ASSERT_TRUE(RunPhoneHandshake(*phone, 1));
  EXPECT_EQ(phone->NextMessage().value_or(""), R"({"__class":"KX_EnableAccelValuesSending_ConsoleCommandData"})");
  // Each timeStamp is the number of samples sent before its batch: 0, then 0 + 3 = 3, then 3 + 2 =
  // 5. That is what timeStampContinuous checks, and 3 + 2 + 1 gives the 6 samples below. A changed
  // batch size needs the later stamps changed too.
  phone->SendText(PhoneMessage("KX_PhoneScoringData", R"("timeStamp":0,"accelData":[[0,0,1],[0.5,0,1],[1,0,1]])"));
  phone->SendText(PhoneMessage("KX_PhoneScoringData", R"("timeStamp":3,"accelData":[[0,0,1],[0.5,0,1]])"));
  phone->SendText(PhoneMessage("KX_PhoneScoringData", R"("timeStamp":5,"accelData":[[0,0,1]])"));
  EXPECT_EQ(phone->NextMessage().value_or(""), R"({"__class":"KX_DisableAccelValuesSending_ConsoleCommandData"})");
  PhoneSummary s = PhoneOnce([](const PhoneSummary& p) { return p.steps.size() == 2; });
  EXPECT_EQ(s.motionRequests, 1);
  EXPECT_EQ(s.batches, 3);
  EXPECT_EQ(s.samples, 6);
  EXPECT_TRUE(s.timeStampContinuous);
  EXPECT_EQ(s.unrequestedBatches, 0);
  EXPECT_GT(s.motionScore, 0);
  EXPECT_TRUE(HasStep(s, "motion", "motion for 0.5 s")) << StepsText(s);
}

TEST_F(EmulatorTest, StopPongLeavesPingsUnansweredWhileSendsGoOn) {
  Start(TestConfig(), ScenarioOf(R"({"steps": [
      {"step": "stopPong", "seconds": 1},
      {"step": "send", "message": {"__class": "KX_ClosePopup_ConsoleCommandData"}}]})"));
  auto phone = Phone();
  ASSERT_TRUE(phone->Upgrade().ok);
  // This message belongs to the step after stopPong. Getting it before the ping is sent shows that
  // the scenario moves on while the console is not reading.
  EXPECT_EQ(phone->NextMessage().value_or(""), R"({"__class":"KX_ClosePopup_ConsoleCommandData"})");
  ASSERT_TRUE(phone->Ping());
  // 300 ms lies well inside the one second of the step, so a pong here would mean that the console
  // was still reading.
  EXPECT_FALSE(phone->WaitPongs(1, Ms(300)));
  EXPECT_TRUE(phone->WaitPongs(1, Ms(10000))) << "the pong comes once the console reads again";
}

TEST_F(EmulatorTest, StopPongUntilHangUpStillSeesThePhoneLeave) {
  // Without "seconds" the stopPong step sets no end to the silence, so only the phone's leaving
  // can bring the waitClose step to its end.
  Start(TestConfig(), ScenarioOf(R"({"steps": [{"step": "stopPong"}, {"step": "waitClose", "timeout": 30}]})"));
  auto phone = Phone();
  ASSERT_TRUE(phone->Upgrade().ok);
  ASSERT_TRUE(phone->Ping());
  EXPECT_FALSE(phone->WaitPongs(1, Ms(300)));
  // The text is sent while the console leaves the connection unread, and the phone then drops
  // without a close frame. The console must take in the waiting text before it notes the end, or
  // the command would be lost.
  phone->SendText(PhoneMessage("ChangeRow_PhoneCommandData", R"("rowIndex":1)"));
  phone->Drop();
  PhoneSummary s = PhoneOnce([](const PhoneSummary& p) { return p.steps.size() == 2; });
  EXPECT_TRUE(s.closed);
  EXPECT_TRUE(s.close.byPhone);
  // 1006 stands for a connection that ended without a close frame, so no reason text comes with
  // it.
  EXPECT_EQ(s.close.code, 1006);
  EXPECT_EQ(s.commands.size(), 1u) << "what the phone sent while unread is still recorded";
  EXPECT_TRUE(HasStep(s, "waitClose", "closed: 1006")) << StepsText(s);
}

TEST_F(EmulatorTest, EndOfRunClosesOpenSessionsWith1001) {
  Start();
  auto phone = Phone();
  ASSERT_TRUE(phone->Upgrade().ok);
  ASSERT_TRUE(RunPhoneHandshake(*phone, 1));
  emulator_->RequestEnd("test over");
  ASSERT_TRUE(phone->WaitClosed());
  EXPECT_EQ(phone->Closed().code, 1001);
  // The summary is read only after the run has finished, so the end reason and the session's close
  // are settled by then.
  ASSERT_TRUE(emulator_->WaitFinished(Ms(10000)));
  RunSummary run = Summary();
  EXPECT_EQ(run.endReason, "test over");
  ASSERT_EQ(run.phones.size(), 1u);
  EXPECT_FALSE(run.phones[0].close.byPhone);
  EXPECT_EQ(run.phones[0].close.code, 1001);
  EXPECT_EQ(run.phones[0].close.error, "") << "a close of our own is the normal end, not an error";
}

// Nothing here calls RequestEnd: the scenario closes the phone with 1000, and the run has to end
// by itself and say why.
TEST_F(EmulatorTest, BundledCloseAfterHandshakeClosesAndEndsTheRun) {
  Start(TestConfig(), BundledScenario("close_after_handshake.json"));
  auto phone = Phone();
  ASSERT_TRUE(phone->Upgrade().ok);
  ASSERT_TRUE(RunPhoneHandshake(*phone, 1));
  ASSERT_TRUE(phone->WaitClosed());
  EXPECT_EQ(phone->Closed().code, 1000);
  EXPECT_EQ(phone->Closed().reason, "The game ended the session");
  ASSERT_TRUE(emulator_->WaitFinished(Ms(10000)));
  EXPECT_EQ(Summary().endReason, "the scenario is done");
}

TEST_F(EmulatorTest, BundledRefusalsExpectThePhoneToLeave) {
  struct Case {
    const char* file;
    std::string expected;  // the console's first message after the hello
    std::string handshake;  // the handshake's outcome
  };
  // The first scenario sends a refusal in place of the handshake answer, so the handshake stays
  // "not started". The second does answer, with protocol version 6, so its outcome is that the
  // phone left after the answer.
  const Case cases[] = {
      {"refuse_scoring.json", R"({"__class":"KX2015_NotPhoneScoring"})", "not started"},
      {"protocol6.json",
       R"({"__class":"KX_PhoneDataCmdHandshakeContinue","protocolVersion":6,"kxVersion":"kx2022",)"
       R"("titleID":"KXPA22001","phoneID":1,"platformName":"PS4","consoleName":"Kinexa Console Emulator"})",
       "the phone closed after the answer (1001 \"CLOSE_GOING_AWAY\")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Start(TestConfig(), BundledScenario(c.file));
    auto phone = Phone();
    ASSERT_TRUE(phone->Upgrade().ok);
    // The hello is sent by itself, without the rest of the handshake, because this phone is meant
    // to leave on the console's first message and never sync.
    phone->SendText(HelloText());
    EXPECT_EQ(phone->NextMessage().value_or(""), c.expected);
    phone->Close(1001, "CLOSE_GOING_AWAY");
    ASSERT_TRUE(emulator_->WaitFinished(Ms(10000)));
    PhoneSummary s = Summary().phones.at(0);
    EXPECT_TRUE(HasStep(s, "waitClose", "closed: 1001 \"CLOSE_GOING_AWAY\"")) << StepsText(s);
    EXPECT_EQ(s.handshake, c.handshake);
    // The next row needs a new emulator with its own scenario; the summary was copied out above,
    // before this one goes.
    emulator_.reset();
  }
}

TEST_F(EmulatorTest, BundledMenusWaitForThePhonesCommands) {
  Scenario menus = BundledScenario("menus.json");
  EmulatorConfig config = TestConfig();
  std::string error;
  // The scenario's console block has to be merged into the identity before Start. The empty set
  // says that no field was given on the command line, so the block's kx2018 replaces the default.
  ASSERT_TRUE(ApplyConsoleBlock(menus, {}, &config.identity, &error)) << error;
  Start(config, menus);
  auto phone = Phone();
  ASSERT_TRUE(phone->Upgrade().ok);
  auto answer = RunPhoneHandshake(*phone, 1);
  EXPECT_NE(answer.value_or("").find(R"("kxVersion":"kx2018")"), std::string::npos) << answer.value_or("");
  // A missing message or one that is not JSON becomes a plain word, so a failed comparison names
  // the problem and an empty optional is not dereferenced.
  auto classOf = [](const std::optional<std::string>& m) {
    if (!m) return std::string("nothing");
    auto json = LightJSON::JSON::TryParse(*m);
    return json ? json->GetFieldAsString("__class") : std::string("not JSON");
  };
  EXPECT_EQ(classOf(phone->NextMessage()), "KX_ProfilePhoneUiData");
  auto carousel = phone->NextMessage();
  EXPECT_EQ(classOf(carousel), "KX_PhoneUiSetupData");
  EXPECT_NE(carousel.value_or("").find("\"mainCarousel\""), std::string::npos);
  EXPECT_EQ(classOf(phone->NextMessage()), "EnableCarousel_ConsoleCommandData");
  // The first three messages come without any input from the phone. After them the scenario must
  // stay silent until the action arrives, so an early keyboard would show up in these 200 ms.
  EXPECT_FALSE(phone->NextMessage(Ms(200))) << "the keyboard waits for a validated action";
  phone->SendText(PhoneMessage("ValidateAction_PhoneCommandData", R"("rowIndex":0,"itemIndex":1,"actionIndex":0)"));
  EXPECT_EQ(phone->NextMessage().value_or(""), R"({"__class":"KX_OpenPhoneKeyboard_ConsoleCommandData","isPassword":false})");
  // The submitted text is what the scenario waits for next; only then does it close the popup.
  phone->SendText(PhoneMessage("KX_SubmitKeyboard_PhoneCommandData", R"("keyboardOutput":"lanterns")"));
  EXPECT_EQ(classOf(phone->NextMessage()), "KX_ClosePopup_ConsoleCommandData");
}

TEST_F(EmulatorTest, TlsServesTheWrittenCertificateOnly) {
  kx::testing::TempDir dir;
  EmulatorConfig config = TestConfig();
  config.tls = true;
  config.certOut = dir.str() + "/console.pem";
  Start(config);
  std::ifstream in(config.certOut);
  std::stringstream written;
  written << in.rdbuf();
  ASSERT_NE(emulator_->CertificatePem().find("BEGIN CERTIFICATE"), std::string::npos);
  EXPECT_EQ(written.str(), emulator_->CertificatePem());
  EXPECT_EQ(emulator_->WebSocketUrl().rfind("wss://127.0.0.1:", 0), 0u);

  // The phone trusts just the certificate read back from the file, so a good upgrade shows that
  // the file matches what the server presents.
  ClientOptions pinned;
  pinned.pinnedCertificatePem = written.str();
  auto phone = Phone(pinned);
  ASSERT_TRUE(phone->Upgrade().ok) << phone->Upgrade().error;
  EXPECT_TRUE(RunPhoneHandshake(*phone, 1));

  std::string error;
  // The second identity is made for the same address, so the connection fails because of the
  // certificate and not because of a wrong host name.
  auto other = MakeSelfSignedIdentity({"127.0.0.1"}, &error);
  ASSERT_TRUE(other) << error;
  ClientOptions wrong;
  wrong.pinnedCertificatePem = other->certificatePem;
  auto stranger = Phone(wrong);
  EXPECT_FALSE(stranger->Upgrade().ok);
  // A phone that gives up during the TLS handshake is counted with the refused HTTP requests; the
  // pinned phone before it added nothing.
  EXPECT_TRUE(Eventually([&] { return Summary().refusedHttp == 1; }));
}

// The TCP roles are swapped here: the test listens and the console dials. The WebSocket roles stay
// as they are, with the phone sending the upgrade over the accepted socket.
TEST_F(EmulatorTest, PunchDialsThePhoneAndServesTheWebSocket) {
  uint16_t port = 0;
  // The listener has to be open before Start, because its port goes into the configuration and the
  // console dials it by itself.
  Fd listener = ListenLoopback(&port);
  ASSERT_TRUE(listener);
  EmulatorConfig config = TestConfig();
  config.punchConnect = "127.0.0.1:" + std::to_string(port);
  Start(config);
  Fd accepted = AcceptWithin(listener, 10000);
  ASSERT_TRUE(accepted);
  // Release gives the descriptor to the client, so accepted no longer closes it.
  auto phone = ConnectPhoneOverSocket(accepted.Release());
  ASSERT_TRUE(phone->Upgrade().ok) << phone->Upgrade().error;
  EXPECT_EQ(phone->Upgrade().subprotocol, kProtocol);
  ASSERT_TRUE(RunPhoneHandshake(*phone, 1));
  phone->Close(1001, "CLOSE_GOING_AWAY");
  ASSERT_TRUE(emulator_->WaitFinished(Ms(10000)));
  RunSummary run = Summary();
  // A console started with punchConnect ends its run with that one session; no end is requested.
  EXPECT_EQ(run.endReason, "the punched session ended");
  EXPECT_EQ(run.punchDials, 1);
  EXPECT_EQ(run.punchFailures, 0);
}

TEST_F(EmulatorTest, ControlPortOrdersPunchesToLoopbackOnly) {
  uint16_t port = 0;
  Fd listener = ListenLoopback(&port);
  ASSERT_TRUE(listener);
  EmulatorConfig config = TestConfig();
  // With 0 the system picks a free port, and ControlPort() tells which one it is.
  config.controlPort = 0;
  Start(config);
  uint16_t control = emulator_->ControlPort();
  ASSERT_NE(control, 0);
  EXPECT_EQ(ExchangeLine(control, "PING\n").value_or(""), "PONG\n");
  // The three bad lines are turned down with a reason. They must not count as dials either, which
  // the punchDials of 1 further down confirms.
  EXPECT_EQ(ExchangeLine(control, "PUNCH 10.1.2.3 80\n").value_or(""), "ERR not a loopback address: 10.1.2.3\n");
  EXPECT_EQ(ExchangeLine(control, "PUNCH 127.0.0.1 0\n").value_or(""), "ERR bad port 0\n");
  EXPECT_EQ(ExchangeLine(control, "HELLO\n").value_or(""), "ERR unknown command HELLO\n");
  // This order ends in "\r\n" where the others end in "\n"; both line ends are accepted. The "OK
  // connected" reply names the address that was dialled.
  EXPECT_EQ(ExchangeLine(control, "PUNCH 127.0.0.1 " + std::to_string(port) + "\r\n").value_or(""),
            "OK connected 127.0.0.1:" + std::to_string(port) + "\n");
  Fd accepted = AcceptWithin(listener, 10000);
  ASSERT_TRUE(accepted);
  auto phone = ConnectPhoneOverSocket(accepted.Release());
  ASSERT_TRUE(phone->Upgrade().ok) << phone->Upgrade().error;
  EXPECT_TRUE(RunPhoneHandshake(*phone, 1));
  EXPECT_EQ(Summary().punchDials, 1);
  // END is answered first and then ends the run the way RequestEnd does: the open phone is closed
  // with 1001.
  EXPECT_EQ(ExchangeLine(control, "END\n").value_or(""), "OK ending\n");
  EXPECT_TRUE(phone->WaitClosed());
  EXPECT_EQ(phone->Closed().code, 1001);
  EXPECT_TRUE(emulator_->WaitFinished(Ms(10000)));
  EXPECT_EQ(Summary().endReason, "an END control line");
}

TEST_F(EmulatorTest, ConnectBackHostReplacesTheOrderedHost) {
  uint16_t port = 0;
  Fd listener = ListenLoopback(&port);
  ASSERT_TRUE(listener);
  EmulatorConfig config = TestConfig();
  config.controlPort = 0;
  config.connectBackHost = "127.0.0.1";
  Start(config);
  // The service passes on the phone's network address; the console dials
  // loopback instead. The order is sent the way the service sends it: the
  // line, then the end of the connection.
  auto reply = ExchangeLine(emulator_->ControlPort(), "PUNCH 192.168.1.20 " + std::to_string(port) + "\n");
  // The reply shows the replaced host together with the port from the order: only the host is
  // exchanged.
  EXPECT_EQ(reply.value_or(""), "OK connected 127.0.0.1:" + std::to_string(port) + "\n");
  // The reply is the console's word only; accepting the connection proves that the dial reached
  // the listener.
  EXPECT_TRUE(AcceptWithin(listener, 10000));
}

}  // namespace
}  // namespace kx::console_emulator::test
