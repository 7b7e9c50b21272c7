// The console session against a connection the test drives: handshake,
// close rule, connect limit, connection building and the queue.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/pref_keys.h"
#include "network/session/session_test_support.h"

namespace kx {
namespace {

using LightJSON::JSON;
using testing::FakeConnection;
using testing::FakeLink;
using testing::HandshakeContinueText;
using testing::Json;
using testing::kSyncEndText;
using testing::SessionTest;
using testing::TestConsole;
using Strings = std::vector<std::string>;

// Drives a console session frame by frame over a fake link and checks what it sends, raises, logs
// and stores. A test starts with Connect or the full Handshake, lets the link open, deliver text,
// punch or close, and calls Step, in which the session handles what has queued up. An attempt runs
// from Connecting to Connected and ends in Disconnected, with one OnConsoleDisconnected followed
// by OnLongPressEnabled(false). Link, recorder and log belong to the fixture, so tests that loop
// over cases clear the recorder or close the attempt between them.
constexpr char kHello[] = "KX_PhoneDataCmdHandshakeHello";
constexpr char kSync[] = "KX_PhoneDataCmdSync";
constexpr char kSyncEnd[] = "KX_PhoneDataCmdSyncEnd";
constexpr char kDisconnected[] = "You are disconnected";
constexpr char kTooManyPlayers[] = "You cannot connect more than 6 players.";
constexpr char kUpdateApp[] = "A new version of Kinexa Controller is available. Please update the app before connecting.";
constexpr char kNotPhoneScoring[] =
    "The console is not set to use mobile scoring, please change this in the Extras menu onscreen and try again.";

// Builds the line the recorder writes for a disconnection, with no blank after the comma:
// kDisconnected and false give "OnConsoleDisconnected(You are disconnected,false)".
std::string Disconnected(const std::string& message, bool had) {
  return "OnConsoleDisconnected(" + message + "," + (had ? "true" : "false") + ")";
}

TEST_F(SessionTest, TheHandshakeConnectsAndStoresTheGameVersion) {
  EXPECT_TRUE(log_.Has(log::Level::Info, "[ConsoleNetworkManager] Constructor - Start disconnected."));
  EXPECT_EQ(ConsoleNetworkManager::Instance, &session());
  EXPECT_EQ(session().connectionState(), ConnectionState::Disconnected);

  Handshake();

  EXPECT_EQ(session().connectionState(), ConnectionState::Connected);
  // The hello answers the opening, the sync answers the console's handshake continue, and the sync
  // end answers the console's own sync end. Both later messages carry the slot the console
  // assigned, here 2.
  EXPECT_EQ(link().SentClasses(), (Strings{kHello, kSync, kSyncEnd}));
  EXPECT_EQ(link().SentTexts()[1], R"({"root":{"__class":"KX_PhoneDataCmdSync","phoneID":2}})");
  EXPECT_EQ(link().SentTexts()[2], R"({"root":{"__class":"KX_PhoneDataCmdSyncEnd","phoneID":2}})");
  EXPECT_EQ(events().lines(),
            (Strings{"OnConnectionOpened", "OnConsoleConnected(2022,kxemu-ps4-2022,5,PS4,Living room)"}));
  EXPECT_EQ(session().GameVersion(), 2022);
  EXPECT_EQ(session().phoneID(), 2);
  EXPECT_EQ(session().consoleName(), "Living room");

  // Stored and saved: a fresh read of the file has it.
  platform::PlayerPrefs reread(environment_.dir().path() / platform::PlayerPrefs::kFileName);
  // What is stored under this key is the game version from the handshake.
  EXPECT_EQ(reread.GetInt(PrefKeys::ChooseYourConsole), 2022);
}

TEST_F(SessionTest, TheHelloGoesOutBeforeOnConnectionOpenedWithTheLogLinesInOrder) {
  Strings sentWhenOpened;
  // The handler copies what had been sent at the moment the event is raised. A single text in it
  // shows that the hello was already out and that nothing else was.
  auto sub = session().OnConnectionOpened.Subscribe([&](ConsoleNetworkManager&) { sentWhenOpened = link().SentTexts(); });
  // Set before the link opens, because the hello reports this frequency.
  session().UpdateAccelerometerFrequency(60.5f);
  Connect();
  link().Open();
  Step();

  ASSERT_EQ(sentWhenOpened.size(), 1u);
  EXPECT_EQ(sentWhenOpened[0],
            R"({"root":{"__class":"KX_PhoneDataCmdHandshakeHello","clientVersion":"0.1",)"
            R"("accelAcquisitionFreqHz":60.5,"accelAcquisitionLatency":40,"accelMaxRange":4}})");
  std::vector<std::string> order;
  for (const auto& line : log_.Lines()) {
    // Lines about other things are left out, so the check below is on the order of the opening
    // steps alone.
    if (line.text.find("Open") != std::string::npos || line.text.find("SendHello") != std::string::npos)
      order.push_back(line.text);
  }
  EXPECT_EQ(order, (Strings{"[ConsoleNetworkManager] Update - Type Open received",
                            "[ConsoleNetworkManager] SendHello - Proceed to handshake",
                            "[ConsoleNetworkManager] ConnectionOpened - Open connexion"}));
  // An open link is not yet a connection: the state stays Connecting until the handshake is
  // complete.
  EXPECT_EQ(session().connectionState(), ConnectionState::Connecting);
}

TEST_F(SessionTest, HandshakeStepsAreTakenInAnyOrder) {
  Connect();
  // The link is not opened in this test, which is why no hello appears among the sent texts below.
  link().ReceiveText(kSyncEndText);
  link().ReceiveText(HandshakeContinueText(5, "\"kx2020\"", 3));
  Step();
  // Both messages have to be handled before the state changes, but either may come first.
  EXPECT_EQ(session().connectionState(), ConnectionState::Connected);
  // The sync end answered before the console had named the slot.
  EXPECT_EQ(link().SentTexts(), (Strings{R"({"root":{"__class":"KX_PhoneDataCmdSyncEnd","phoneID":0}})",
                                         R"({"root":{"__class":"KX_PhoneDataCmdSync","phoneID":3}})"}));
  EXPECT_EQ(session().GameVersion(), 2020);
}

TEST_F(SessionTest, GameVersionIsReadFromTextOrNumber) {
  // The kx in front is optional, blanks around the text are dropped, and a number is cut to its
  // whole part, so 2021.9 gives 2021.
  struct Case {
    std::string kxVersion;  // JSON text of the member
    int expected;
  } cases[] = {{"\"kx2022\"", 2022}, {"2022", 2022}, {"\"kx2016\"", 2016}, {"\"2019\"", 2019},
               {"2021.9", 2021},     {"\" kx2018 \"", 2018}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kxVersion);
    Connect();
    link().ReceiveText(HandshakeContinueText(5, c.kxVersion));
    Step();
    EXPECT_EQ(session().GameVersion(), c.expected);
    EXPECT_EQ(link().SentClasses(), (Strings{kSync}));
    // Closes this attempt and lets the session handle the close, so the next case starts from
    // Disconnected.
    session().Disconnect();
    Step();
  }
}

TEST_F(SessionTest, AnUnreadableGameVersionStallsTheHandshakeUntilTheConnectLimit) {
  // Letters in place of digits, an empty text, a capital prefix, a boolean, and a number too large
  // for a 32-bit integer.
  for (std::string kxVersion : {"\"kxabc\"", "\"\"", "\"KX2022\"", "true", "\"kx99999999999\""}) {
    SCOPED_TRACE(kxVersion);
    events().Clear();
    Connect();
    link().ReceiveText(HandshakeContinueText(5, kxVersion));
    Step();
    // Without a readable version no sync goes out, so the handshake cannot complete and the
    // connect limit has to end the attempt.
    EXPECT_TRUE(link().sent.empty());
    EXPECT_TRUE(log_.Contains("[ConsoleNetworkManager] HandshakeContinue - Unreadable kxVersion"));
    EXPECT_EQ(session().connectionState(), ConnectionState::Connecting);
    // Connect and the Step above took two frames already, so these 900 cover both the close
    // request in the 900th frame of the attempt and the report in the frame after it.
    Step(15 * 60);
    EXPECT_EQ(link().closeRequests.size(), 1u);
    EXPECT_EQ(events().lines(), (Strings{Disconnected(kDisconnected, false), "OnLongPressEnabled(false)"}));
  }
}

TEST_F(SessionTest, ProtocolVersionFiveIsAcceptedAndSixEndsTheSession) {
  // Five is the highest version accepted, and 0 passes as well, so older versions are not turned
  // away.
  struct Case {
    int protocol;
    bool accepted;
  } cases[] = {{0, true}, {5, true}, {6, false}, {42, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.protocol);
    events().Clear();
    Connect();
    link().ReceiveText(HandshakeContinueText(c.protocol));
    Step();
    if (c.accepted) {
      EXPECT_EQ(link().SentClasses(), (Strings{kSync}));
      EXPECT_TRUE(link().closeRequests.empty());
      session().Disconnect();
      Step();
    } else {
      EXPECT_TRUE(link().sent.empty());
      ASSERT_EQ(link().closeRequests.size(), 1u);
      EXPECT_EQ(link().closeRequests[0], (std::pair<uint16_t, std::string>{1001, "CLOSE_GOING_AWAY"}));
      // The fake link answers the close request at once and the same Step handles that close, so
      // the report is already here. The flag is true although the handshake did not finish: a
      // refusal with its own text counts as a session the player had.
      EXPECT_EQ(events().lines(), (Strings{Disconnected(kUpdateApp, true), "OnLongPressEnabled(false)"}));
    }
    // The version is kept even when it was the reason for the refusal.
    EXPECT_EQ(session().protocolVersion(), c.protocol);
    EXPECT_EQ(session().connectionState(), ConnectionState::Disconnected);
  }
}

TEST_F(SessionTest, AGameThatRefusesPhoneScoringEndsTheSession) {
  Connect();
  link().Open();
  link().ReceiveText(R"({"__class":"KX2015_NotPhoneScoring"})");
  Step();
  ASSERT_EQ(link().closeRequests.size(), 1u);
  EXPECT_EQ(link().closeRequests[0].first, 1001);
  // The refusal by the game is reported like the one for the protocol version, with its own text
  // and the flag set, although Connected was not reached.
  EXPECT_EQ(events().lines(),
            (Strings{"OnConnectionOpened", Disconnected(kNotPhoneScoring, true), "OnLongPressEnabled(false)"}));
}

// The close rule: the message, whether the player had a session, the
// statistics report, the reset and the long press switched off, for each
// way a connection ends.
TEST_F(SessionTest, EveryCloseReportsOnceWithTheRightTextAndHistory) {
  // The flag is not simply "was Connected". Code 4004 reports true even while connecting, whereas
  // 1000, 1006 and 1016 report false at that point and 1000 turns true after a completed
  // handshake. The closing reason text "bye" does not appear in the message.
  struct Case {
    const char* name;
    bool connected;  // the handshake completed first
    uint16_t code;
    const char* message;
    bool hadConnection;
  } cases[] = {
      {"refused while connecting", false, 4004, kTooManyPlayers, true},
      {"plain close while connecting", false, 1000, kDisconnected, false},
      {"failure while connecting", false, 1006, kDisconnected, false},
      {"plain close after connecting", true, 1000, kDisconnected, true},
      {"refused after connecting", true, 4004, kTooManyPlayers, true},
      {"punch timeout", false, 1016, kDisconnected, false},
  };
  std::vector<std::string> reported;
  StatisticsHooks::ErrorEvent = [&](const std::string& m) { reported.push_back(m); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    events().Clear();
    reported.clear();
    if (c.connected) {
      Handshake();
    } else {
      Connect();
    }
    // Drops the events of the handshake, so what remains belongs to the close.
    events().Clear();
    // The shared pointer keeps the link alive for the checks below, after the session has let go
    // of its connection.
    std::shared_ptr<FakeLink> closing = links().back();
    closing->Close(c.code, "bye");
    Step();
    EXPECT_EQ(events().lines(), (Strings{Disconnected(c.message, c.hadConnection), "OnLongPressEnabled(false)"}));
    // Ordinary closes are reported to the statistics too, once per close and with the text the
    // player gets.
    EXPECT_EQ(reported, (Strings{c.message}));
    EXPECT_EQ(session().connectionState(), ConnectionState::Disconnected);
    EXPECT_TRUE(closing->disposed);
    EXPECT_EQ(closing->connection, nullptr);
    EXPECT_TRUE(log_.Has(log::Level::Info, "[ConsoleNetworkManager] Update - Type Close"));
    // The identity of the last handshake stays until the next one.
    if (c.connected) {
      EXPECT_EQ(session().GameVersion(), 2022);
    }
  }
}

TEST_F(SessionTest, TheConnectLimitEndsTheAttemptAfterExactlyFifteenSeconds) {
  Connect();  // the first frame of the attempt
  // Fifteen seconds are 900 frames at 60 a second. Connect took the first, so 898 more make 899
  // and the limit is not reached; the next Step is the 900th.
  Step(15 * 60 - 2);
  EXPECT_TRUE(link().closeRequests.empty());
  Step();
  ASSERT_EQ(link().closeRequests.size(), 1u);
  EXPECT_EQ(link().closeRequests[0], (std::pair<uint16_t, std::string>{1001, "CLOSE_GOING_AWAY"}));
  // Reaching the limit sends the request and moves the state to Disconnecting. The report has to
  // wait for the next frame, when the link's close is handled.
  EXPECT_EQ(session().connectionState(), ConnectionState::Disconnecting);
  Step();
  EXPECT_EQ(events().lines(), (Strings{Disconnected(kDisconnected, false), "OnLongPressEnabled(false)"}));
}

TEST_F(SessionTest, TheConnectLimitIsASetting) {
  ConsoleNetworkManager::Settings settings;
  settings.connectionTimeoutSeconds = 0.5;
  // The session is built anew, since the limit is handed over with the settings when it is made.
  Build(settings);
  Connect();
  // Half a second is 30 frames. Connect takes one and these make 29, so the single Step after them
  // reaches the limit.
  Step(28);
  EXPECT_TRUE(link().closeRequests.empty());
  Step();
  EXPECT_EQ(link().closeRequests.size(), 1u);
}

TEST_F(SessionTest, AConnectedSessionHasNoConnectLimit) {
  Handshake();
  // These 1200 frames go well past the 900 of the limit, which applies to an attempt that is still
  // connecting.
  Step(20 * 60);
  EXPECT_TRUE(link().closeRequests.empty());
  EXPECT_EQ(session().connectionState(), ConnectionState::Connected);
}

TEST_F(SessionTest, ConnectBuildsTheWebSocketAddressFromThePairingUrl) {
  // http turns into ws and https into wss, a ws address keeps its scheme, host and port stay as
  // they are, and the path /smartphone is added.
  struct Case {
    std::string pairingUrl;
    std::string url;
  } cases[] = {
      {"http://192.168.1.12:8080", "ws://192.168.1.12:8080/smartphone"},
      {"https://192.168.1.12:8443", "wss://192.168.1.12:8443/smartphone"},
      {"http://console.local:8080", "ws://console.local:8080/smartphone"},
      {"ws://127.0.0.1:9000", "ws://127.0.0.1:9000/smartphone"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pairingUrl);
    ConsoleServer console = TestConsole(c.pairingUrl);
    console.TlsCertificate = "PEM TEXT";
    console.RequiresPunchPairing = true;
    Connect(console);
    EXPECT_EQ(link().request.url, c.url);
    EXPECT_EQ(link().request.protocols, (Strings{"v1.kx.controller.discovery"}));
    // The certificate and the punch flag reach the transport's request just as the console record
    // held them.
    EXPECT_EQ(link().request.pinnedCertificate, "PEM TEXT");
    EXPECT_TRUE(link().request.requiresPunchPairing);
    EXPECT_EQ(link().connects, 1);
    EXPECT_TRUE(log_.Has(log::Level::Info,
                         "[ConsoleNetworkManager] Connect - Connect to Test consoleWebSocket connection to : " + c.url));
    ASSERT_TRUE(session().console());
    // The session keeps the console with its original pairing address, not with the web socket
    // address derived from it.
    EXPECT_EQ(session().console()->PairingUrl, c.pairingUrl);
    session().Disconnect();
    Step();
  }
}

// A console that cannot make a connection still ends its attempt the one
// way every attempt ends.
TEST_F(SessionTest, AConnectionThatCannotBeBuiltIsReportedOnce) {
  // Five of the cases give console data that yields no usable address or protocol; in the last the
  // data is good and the transport itself refuses.
  struct Case {
    const char* name;
    std::optional<std::string> pairingUrl;
    std::string protocol;
    bool factoryRefuses;
  } cases[] = {
      {"not a web address", "ftp://192.168.1.12:21", "v1.kx.controller.discovery", false},
      {"no host", "http://", "v1.kx.controller.discovery", false},
      {"no pairing url", std::nullopt, "v1.kx.controller.discovery", false},
      {"empty pairing url", "", "v1.kx.controller.discovery", false},
      {"empty protocol", "http://127.0.0.1:8080", "", false},
      {"the transport refuses", "http://127.0.0.1:8080", "v1.kx.controller.discovery", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    events().Clear();
    // links() still holds what other cases may have built, so the check further down compares with
    // this count and not with zero.
    const size_t built = links().size();
    refuseToBuild_ = c.factoryRefuses;
    ConsoleServer console = TestConsole();
    console.PairingUrl = c.pairingUrl;
    console.Protocol = c.protocol;
    session().Connect(console);
    // Connect does not report the failure on the spot. The state is Connecting first, and the
    // disconnection comes out in a later frame, as it does for a link that closes.
    EXPECT_EQ(session().connectionState(), ConnectionState::Connecting);
    // Asking to close in between does not make a second report.
    session().Disconnect();
    // One frame is enough for the report; the others would bring a second one to light.
    Step(3);
    EXPECT_EQ(links().size(), built);
    EXPECT_EQ(events().lines(), (Strings{Disconnected(kDisconnected, false), "OnLongPressEnabled(false)"}));
    EXPECT_EQ(session().connectionState(), ConnectionState::Disconnected);
    session().Send(JSON::Object());  // dropped, nothing to send on
  }
  refuseToBuild_ = false;
}

TEST_F(SessionTest, DisconnectAsksForAGoingAwayCloseOnlyWhenThereIsASession) {
  // With no attempt under way this changes no state and raises no event.
  session().Disconnect();
  Step();
  EXPECT_EQ(session().connectionState(), ConnectionState::Disconnected);
  EXPECT_TRUE(events().lines().empty());

  Handshake();
  // With this off the link does not answer the request, so the time between asking and closing can
  // be looked at.
  link().closeOnRequest = false;
  session().Disconnect();
  EXPECT_EQ(session().connectionState(), ConnectionState::Disconnecting);
  ASSERT_EQ(link().closeRequests.size(), 1u);
  EXPECT_EQ(link().closeRequests[0], (std::pair<uint16_t, std::string>{1001, "CLOSE_GOING_AWAY"}));
  // Waiting does not finish the disconnection: the session stays in Disconnecting until the
  // connection itself reports its close.
  Step(3);
  EXPECT_EQ(session().connectionState(), ConnectionState::Disconnecting);
  link().Close(1001, "CLOSE_GOING_AWAY");
  Step();
  EXPECT_EQ(events().Count("OnConsoleDisconnected"), 1u);
  EXPECT_EQ(session().connectionState(), ConnectionState::Disconnected);
}

TEST_F(SessionTest, QuittingTheAppDisconnectsALiveSession) {
  Handshake();
  // Held by the test, so the link can be examined whatever quitting does to the session.
  std::shared_ptr<FakeLink> live = links().back();
  live->closeOnRequest = false;
  engine_->Quit();
  // There is no Step in between: the close request goes out during Quit itself, as no further
  // frame can be counted on.
  ASSERT_EQ(live->closeRequests.size(), 1u);
  EXPECT_EQ(live->closeRequests[0].first, 1001);
}

TEST_F(SessionTest, MessagesAfterTheCloseAreIgnored) {
  Handshake();
  events().Clear();
  link().Close(1000);
  // This message is queued behind the close and handled in the same Step, yet it must raise
  // nothing, because the close ahead of it has ended the session.
  link().ReceiveText(R"({"__class":"KX_PlaySound_ConsoleCommandData","soundIndex":4})");
  Step();
  EXPECT_EQ(events().lines(), (Strings{Disconnected(kDisconnected, true), "OnLongPressEnabled(false)"}));
}

TEST_F(SessionTest, EveryReceivedMessageIsLoggedAndTextThatIsNotJsonIsDropped) {
  Connect();
  link().ReceiveText(R"({"__class":"KX_PlaySound_ConsoleCommandData","soundIndex":4})");
  link().ReceiveText("{this is not json");
  Step();
  EXPECT_TRUE(log_.Has(log::Level::Info,
                       R"([ConsoleNetworkManager] Update - Type Message: {"__class":"KX_PlaySound_ConsoleCommandData","soundIndex":4})"));
  EXPECT_TRUE(log_.Has(log::Level::Warning, "[ConsoleNetworkManager] Update - Type Message dropped: the text was not JSON"));
  // The broken text costs a warning and nothing else; the message before it still raises its
  // event.
  EXPECT_EQ(events().lines(), (Strings{"OnPhoneShouldPlaySound(4)"}));
}

TEST_F(SessionTest, APunchIsReportedWithItsPortAndConsoleAddress) {
  ConsoleServer console = TestConsole("http://192.168.1.20:8080");
  console.RequiresPunchPairing = true;
  Connect(console);
  link().Punch(50123, "192.168.1.20:8080");
  // Checked before any Step: this line is written when the punch happens, while the event waits
  // for the session's next frame.
  EXPECT_TRUE(log_.Has(log::Level::Info, "NAT Punch - Accepting server connection on port 50123"));
  Step();
  EXPECT_TRUE(log_.Has(log::Level::Info, "[ConsoleNetworkManager] Update - Type Punch"));
  EXPECT_EQ(events().lines(), (Strings{"OnPunchPairing(50123,192.168.1.20:8080)"}));
}

TEST_F(SessionTest, TheConsoleIsRememberedOnlyWhenSomeoneHearsTheConnection) {
  events_.reset();  // nobody listens to OnConsoleConnected
  Handshake();
  EXPECT_EQ(session().connectionState(), ConnectionState::Connected);
  // The handshake succeeds all the same. What is missing is the game version, which the first test
  // finds under this key when the recorder is listening.
  EXPECT_FALSE(platform::PlayerPrefs::Instance().HasKey(PrefKeys::ChooseYourConsole));
}

TEST_F(SessionTest, SendHandsTheDocumentOverUnchangedInEveryState) {
  auto document = Json(R"({"root":{"__class":"Anything","x":1}})");
  session().Send(document);  // no connection: dropped
  Connect();
  session().Send(document);
  ASSERT_EQ(link().sent.size(), 1u);
  // Compares the pointers, not the text: the link received the very document that was passed in,
  // neither copied nor wrapped. It also went out before the link was open.
  EXPECT_EQ(link().sent[0], document);
}

TEST_F(SessionTest, ANewAttemptIsNotEndedByWhatTheOldConnectionLeftQueued) {
  Connect();
  std::shared_ptr<FakeLink> old = links().back();
  old->Close(4004);  // queued, not yet handled
  // Replaces the connection while its close is still in the queue. A refusal handled late would
  // otherwise end the new attempt with the old one's message.
  Connect();
  EXPECT_EQ(old->connection, nullptr);
  // Connect has also run a frame, so a close left over from the old link would have been reported
  // by now.
  EXPECT_EQ(events().Count("OnConsoleDisconnected"), 0u);
  EXPECT_EQ(session().connectionState(), ConnectionState::Connecting);
  link().Open();
  Step();
  EXPECT_EQ(link().SentClasses(), (Strings{kHello}));
}

TEST_F(SessionTest, ASubscriberMayStartTheNextAttemptFromTheDisconnection) {
  Connect();
  events().onLine = [this](const std::string& line) {
    // rfind from position 0 asks whether the line starts with the event's name. Connect is called
    // here from inside the session's own handling of the close.
    if (line.rfind("OnConsoleDisconnected", 0) == 0) session().Connect(TestConsole());
  };
  link().Close(1006);
  Step();
  events().onLine = nullptr;
  EXPECT_EQ(links().size(), 2u);
  EXPECT_EQ(session().connectionState(), ConnectionState::Connecting);
  // The clean-up of the closed connection must not touch its successor: the new link still has its
  // connection and is not disposed.
  ASSERT_NE(link().connection, nullptr);
  EXPECT_FALSE(link().disposed);
  // The long press is still switched off after the report, even though the next attempt has
  // already begun.
  EXPECT_EQ(events().lines(), (Strings{Disconnected(kDisconnected, false), "OnLongPressEnabled(false)"}));
}

TEST_F(SessionTest, ASubscriberThatThrowsDoesNotStopTheReset) {
  auto sub = session().OnConsoleDisconnected.Subscribe(
      [](const std::string&, bool) { throw std::runtime_error("handler broke"); });
  Connect();
  link().Close(1000);
  Step();
  // The exception stays within the raising of the event and goes to the log, so the rest of the
  // close runs: the state is reset and, as checked below, the long press is switched off.
  EXPECT_EQ(session().connectionState(), ConnectionState::Disconnected);
  EXPECT_TRUE(log_.Contains("A subscriber failed: handler broke"));
  EXPECT_EQ(events().Count("OnLongPressEnabled(false)"), 1u);
}

TEST_F(SessionTest, EventsQueuedFromOtherThreadsAreAllHandledOnTheFrameThread) {
  Connect();
  std::thread::id frameThread = std::this_thread::get_id();
  std::vector<std::thread::id> seen;
  auto sub = session().OnPhoneShouldPlaySound.Subscribe([&](int32_t) { seen.push_back(std::this_thread::get_id()); });
  std::vector<std::thread> senders;
  // Read once on the test's thread and then shared by the senders. The session handles nothing
  // until they have been joined, so the connection is not replaced under them.
  FakeConnection* connection = link().connection;
  for (int t = 0; t < 4; ++t) {
    senders.emplace_back([connection, t] {
      for (int i = 0; i < 50; ++i) {
        // RaiseMessage is called from four threads at once, so the queue behind it has to
        // withstand concurrent writers.
        connection->RaiseMessage(JSON::Parse(R"({"__class":"KX_PlaySound_ConsoleCommandData","soundIndex":)" +
                                             std::to_string(t * 100 + i) + "}"));
      }
    });
  }
  // All senders are done before the frame runs, so a single Step finds 4 times 50, that is 200,
  // messages waiting.
  for (auto& s : senders) s.join();
  Step();
  ASSERT_EQ(seen.size(), 200u);
  // seen has no lock of its own; that works because the handlers run on the thread that called
  // Step, which is what this confirms.
  for (auto id : seen) EXPECT_EQ(id, frameThread);
}

}  // namespace
}  // namespace kx
