#include "network/message_connection/ws_msg_connection.h"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <atomic>
#include <memory>
#include <thread>

#include "network/connection/connection_recorder.h"
#include "network/connection/test_ws_server.h"
#include "platform/log/log.h"

namespace kx {
namespace {

using namespace std::chrono_literals;
using LightJSON::JSON;
using testing::ConnectionRecorder;
using testing::TestWsServer;
using testing::TestWsServerOptions;
using Observed = TestWsServer::Observed;
using Seen = ConnectionRecorder::Seen;

// Generous waits so that sanitizer builds on a busy machine stay green; the
// heartbeat runs often so that every test exercises it alongside.
WSMsgConnection::Settings TestSettings() {
  WSMsgConnection::Settings s;
  s.heartbeatPeriod = 100ms;
  s.waitTime = 10s;
  s.punchListenAddress = "127.0.0.1";
  return s;
}

std::string LocalUrl(uint16_t port) { return "ws://127.0.0.1:" + std::to_string(port) + "/smartphone"; }

// A peer that stays connected at TCP level but answers neither pings nor a close frame, which is
// what the timeout tests need.
TestWsServerOptions NotReading() {
  TestWsServerOptions o;
  o.keepReading = false;
  return o;
}

TestWsServerOptions Echoing() {
  TestWsServerOptions o;
  o.echo = true;
  return o;
}

uint16_t UnusedPort() {
  boost::asio::io_context io;
  // Binding to port 0 gets a free port from the system, and the acceptor gives it up on return, so
  // a dial there should be refused.
  boost::asio::ip::tcp::acceptor acceptor(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
  return acceptor.local_endpoint().port();
}

TEST(WSMsgConnectionTest, OpensWithAnOfferedSubprotocolAndCarriesMessagesBothWays) {
  // The second of the two offered names, so the client must accept a choice that is not its first.
  TestWsServer server({.selectProtocol = "kx-b"});
  ConnectionRecorder recorder;
  WSMsgConnection connection(LocalUrl(server.port()), false, "", {"kx-a", "kx-b"}, TestSettings());
  recorder.Attach(connection);
  connection.ConnectAsync();

  ASSERT_TRUE(recorder.WaitForOpen());
  EXPECT_EQ(server.Snapshot().offeredProtocols, "kx-a, kx-b");

  auto hello = JSON::Object();
  hello->SetField("__class", "Hello");
  hello->SetField("n", 1);
  // Taken before the change to n below; the server must receive this text with n at 1, not 2.
  const std::string sent = JSON::Stringify(hello);
  connection.SendAsync(hello);
  // The document is written when it is handed over, not when it leaves.
  hello->SetField("n", 2);
  ASSERT_TRUE(server.WaitFor([](const Observed& o) { return o.received.size() == 1; }));
  EXPECT_EQ(server.Snapshot().received[0], sent);

  server.Send(R"({"__class":"Answer","values":[1,2]})");
  ASSERT_TRUE(recorder.WaitForMessages(1));
  Seen seen = recorder.Snapshot();
  ASSERT_NE(seen.messages[0], nullptr);
  EXPECT_EQ(seen.messages[0]->GetFieldAsString("__class"), "Answer");
  EXPECT_EQ(seen.messages[0]->GetFieldAsArray("values").size(), 2u);
  EXPECT_TRUE(seen.closes.empty());
  for (MsgConnection* sender : seen.senders) EXPECT_EQ(sender, &connection);
  // No event may come in on the test's own thread, so handlers must guard what they share with it.
  for (std::thread::id thread : seen.threads) EXPECT_NE(thread, std::this_thread::get_id());
}

TEST(WSMsgConnectionTest, TextThatIsNotJsonArrivesWithNoValue) {
  TestWsServer server;
  ConnectionRecorder recorder;
  WSMsgConnection connection(LocalUrl(server.port()), false, "", {"kx"}, TestSettings());
  recorder.Attach(connection);
  connection.ConnectAsync();
  ASSERT_TRUE(recorder.WaitForOpen());

  // Bad text is reported as a null message and does not end the connection; the valid message
  // after it proves both that and the order.
  server.Send("not json at all");
  server.Send("{\"ok\":true}");
  ASSERT_TRUE(recorder.WaitForMessages(2));
  Seen seen = recorder.Snapshot();
  EXPECT_EQ(seen.messages[0], nullptr);
  ASSERT_NE(seen.messages[1], nullptr);
  EXPECT_TRUE(seen.messages[1]->GetFieldAsBool("ok"));
}

// Runs a connection until it closes and then destroys it, so that a second
// close event raised late would still be counted.
Seen RunUntilClosed(const std::string& url, std::vector<std::string> protocols,
                    WSMsgConnection::Settings settings = TestSettings()) {
  ConnectionRecorder recorder;
  {
    WSMsgConnection connection(url, false, "", std::move(protocols), settings);
    recorder.Attach(connection);
    connection.ConnectAsync();
    // EXPECT and not ASSERT: a failing ASSERT returns without a value, which does not compile in a
    // function that returns Seen.
    EXPECT_TRUE(recorder.WaitForClose());
    std::this_thread::sleep_for(50ms);
  }
  return recorder.Snapshot();
}

TEST(WSMsgConnectionTest, ServerThatSettlesOnNoOfferedSubprotocolFailsTheConnection) {
  const struct {
    const char* selected;
    const char* reasonFragment;
  } cases[] = {
      {"kx-other", "\"kx-other\", which was not offered"},
      {"", "none of the offered subprotocols"},
  };
  // Either answer must fail the connection with 1002 and no open event. The client offers only
  // "kx-v5", so "kx-other" cannot be a valid choice.
  for (const auto& c : cases) {
    TestWsServer server({.selectProtocol = c.selected});
    Seen seen = RunUntilClosed(LocalUrl(server.port()), {"kx-v5"});
    EXPECT_EQ(seen.opens, 0) << c.selected;
    ASSERT_EQ(seen.closes.size(), 1u) << c.selected;
    EXPECT_EQ(seen.closes[0].Code, 1002) << c.selected;
    EXPECT_NE(seen.closes[0].Reason.find(c.reasonFragment), std::string::npos) << seen.closes[0].Reason;
  }
}

TEST(WSMsgConnectionTest, FailuresBeforeOpeningEndInOneClose) {
  // The first case is a proper address where nobody listens; the other two fail on the address
  // itself: the wrong scheme, and 99999, above the highest port 65535. Each gives 1006, told apart
  // by the reason.
  const struct {
    std::string url;
    uint16_t code;
    const char* reasonFragment;
  } cases[] = {
      {LocalUrl(UnusedPort()), 1006, "Could not connect to 127.0.0.1:"},
      {"http://127.0.0.1:80/smartphone", 1006, "Not a ws:// or wss:// address"},
      {"ws://127.0.0.1:99999/smartphone", 1006, "Not a ws:// or wss:// address"},
  };
  for (const auto& c : cases) {
    Seen seen = RunUntilClosed(c.url, {"kx"});
    EXPECT_EQ(seen.opens, 0) << c.url;
    ASSERT_EQ(seen.closes.size(), 1u) << c.url;
    EXPECT_EQ(seen.closes[0].Code, c.code) << c.url;
    EXPECT_NE(seen.closes[0].Reason.find(c.reasonFragment), std::string::npos) << seen.closes[0].Reason;
  }
}

TEST(WSMsgConnectionTest, TheServersEndOfTheConnectionIsReportedOnce) {
  enum class End { Close, CloseWithoutStatus, Vanish };
  const struct {
    End end;
    uint16_t code;
    const char* reason;
  } cases[] = {
      {End::Close, 4004, "no free player slot"},
      {End::CloseWithoutStatus, 1005, ""},
      {End::Vanish, 1006, "Connection lost: "},
  };
  for (const auto& c : cases) {
    TestWsServer server;
    ConnectionRecorder recorder;
    {
      WSMsgConnection connection(LocalUrl(server.port()), false, "", {"kx"}, TestSettings());
      recorder.Attach(connection);
      connection.ConnectAsync();
      ASSERT_TRUE(recorder.WaitForOpen());
      if (c.end == End::Close) server.Close(c.code, c.reason);
      // Beast takes status 0 as none and sends an empty close frame. The client then reports 1005,
      // which the protocol keeps for a close that carried no status.
      if (c.end == End::CloseWithoutStatus) server.Close(0, "");
      if (c.end == End::Vanish) server.Drop();
      ASSERT_TRUE(recorder.WaitForClose()) << c.code;
      std::this_thread::sleep_for(50ms);
    }
    Seen seen = recorder.Snapshot();
    ASSERT_EQ(seen.closes.size(), 1u) << c.code;
    EXPECT_EQ(seen.closes[0].Code, c.code);
    // Finding the text at position 0 is a prefix test: what follows "Connection lost: " is left
    // open.
    EXPECT_EQ(seen.closes[0].Reason.rfind(c.reason, 0), 0u) << seen.closes[0].Reason;
  }
}

TEST(WSMsgConnectionTest, CloseAsyncRunsTheCloseHandshake) {
  TestWsServer server;
  ConnectionRecorder recorder;
  {
    WSMsgConnection connection(LocalUrl(server.port()), false, "", {"kx"}, TestSettings());
    recorder.Attach(connection);
    connection.ConnectAsync();
    ASSERT_TRUE(recorder.WaitForOpen());
    connection.CloseAsync(1001, "CLOSE_GOING_AWAY");
    // A second request while closing changes nothing.
    connection.CloseAsync(1000, "again");
    ASSERT_TRUE(recorder.WaitForClose());
    // The server notes the code on its own thread, possibly after the client's close event, so it
    // has to be waited for as well.
    ASSERT_TRUE(server.WaitFor([](const Observed& o) { return o.closeCode.has_value(); }));
    std::this_thread::sleep_for(50ms);
  }
  Observed observed = server.Snapshot();
  EXPECT_EQ(*observed.closeCode, 1001);
  EXPECT_EQ(observed.closeReason, "CLOSE_GOING_AWAY");
  Seen seen = recorder.Snapshot();
  ASSERT_EQ(seen.closes.size(), 1u);
  EXPECT_EQ(seen.closes[0].Code, 1001);
  EXPECT_EQ(seen.closes[0].Reason, "CLOSE_GOING_AWAY");
}

TEST(WSMsgConnectionTest, CloseHandshakeThatIsNeverAnsweredEndsAfterTheWaitTime) {
  // The server never reads, so the close frame goes unanswered and only waitTime can end the wait.
  TestWsServer server(NotReading());
  ConnectionRecorder recorder;
  auto settings = TestSettings();
  settings.heartbeatPeriod = 1h;  // only the close handshake may end this
  settings.waitTime = 300ms;
  WSMsgConnection connection(LocalUrl(server.port()), false, "", {"kx"}, settings);
  recorder.Attach(connection);
  connection.ConnectAsync();
  ASSERT_TRUE(recorder.WaitForOpen());
  connection.CloseAsync(1001, "CLOSE_GOING_AWAY");
  ASSERT_TRUE(recorder.WaitForClose());
  Seen seen = recorder.Snapshot();
  // 1006 and not the requested 1001, because the handshake was never completed.
  EXPECT_EQ(seen.closes[0].Code, 1006);
  EXPECT_EQ(seen.closes[0].Reason, "The close handshake did not complete within 300 ms");
}

TEST(WSMsgConnectionTest, CloseAsyncBeforeConnectingStillReportsOneClose) {
  ConnectionRecorder recorder;
  {
    // Dialling this port would fail with 1006, so the 1001 below shows that the earlier close
    // request decided the outcome.
    WSMsgConnection connection(LocalUrl(UnusedPort()), false, "", {"kx"}, TestSettings());
    recorder.Attach(connection);
    connection.CloseAsync(1001, "CLOSE_GOING_AWAY");
    connection.ConnectAsync();
    ASSERT_TRUE(recorder.WaitForClose());
    std::this_thread::sleep_for(50ms);
  }
  Seen seen = recorder.Snapshot();
  EXPECT_EQ(seen.opens, 0);
  ASSERT_EQ(seen.closes.size(), 1u);
  EXPECT_EQ(seen.closes[0].Code, 1001);
  EXPECT_EQ(seen.closes[0].Reason, "CLOSE_GOING_AWAY");
}

TEST(WSMsgConnectionTest, HeartbeatSendsAPongThenAPingEveryRound) {
  TestWsServer server;
  ConnectionRecorder recorder;
  auto settings = TestSettings();
  settings.heartbeatPeriod = 30ms;
  WSMsgConnection connection(LocalUrl(server.port()), false, "", {"kx"}, settings);
  recorder.Attach(connection);
  connection.ConnectAsync();
  ASSERT_TRUE(recorder.WaitForOpen());
  ASSERT_TRUE(server.WaitFor([](const Observed& o) { return o.pings >= 5; }));
  Observed observed = server.Snapshot();
  // Each round's pong goes out before its ping.
  EXPECT_GE(observed.pongs, observed.pings);
  // The snapshot may fall between the two frames of a round: 6 pongs and 5 pings are fine, 7 and 5
  // are not.
  EXPECT_LE(observed.pongs, observed.pings + 1);
  EXPECT_TRUE(recorder.Snapshot().closes.empty());
}

TEST(WSMsgConnectionTest, PeerThatStopsAnsweringPingsIsClosedWithoutAnySend) {
  // The test sends nothing and TCP stays up, so only the unanswered ping can reveal the silent
  // peer.
  TestWsServer server(NotReading());
  ConnectionRecorder recorder;
  auto settings = TestSettings();
  settings.heartbeatPeriod = 50ms;
  settings.waitTime = 300ms;
  WSMsgConnection connection(LocalUrl(server.port()), false, "", {"kx"}, settings);
  recorder.Attach(connection);
  connection.ConnectAsync();
  ASSERT_TRUE(recorder.WaitForOpen());
  ASSERT_TRUE(recorder.WaitForClose());
  Seen seen = recorder.Snapshot();
  ASSERT_EQ(seen.closes.size(), 1u);
  EXPECT_EQ(seen.closes[0].Code, 1006);
  EXPECT_EQ(seen.closes[0].Reason, "No answer to the heartbeat ping within 300 ms");
  // The socket was shut without a close frame.
  ASSERT_TRUE(server.WaitFor([](const Observed& o) { return o.upgraded; }));
  EXPECT_FALSE(server.Snapshot().closeCode.has_value());
}

TEST(WSMsgConnectionTest, MessageOverTheSizeLimitClosesWith1009) {
  TestWsServer server;
  ConnectionRecorder recorder;
  auto settings = TestSettings();
  settings.maxMessageBytes = 1000;
  WSMsgConnection connection(LocalUrl(server.port()), false, "", {"kx"}, settings);
  recorder.Attach(connection);
  connection.ConnectAsync();
  ASSERT_TRUE(recorder.WaitForOpen());

  // Builds a JSON string of exactly total bytes, the quotes included: 1000 gives 998 letters
  // between two quotes. That size must pass, and 1001 must not.
  auto quoted = [](size_t total) { return "\"" + std::string(total - 2, 'a') + "\""; };
  server.Send(quoted(1000));
  ASSERT_TRUE(recorder.WaitForMessages(1));
  ASSERT_NE(recorder.Snapshot().messages[0], nullptr);
  server.Send(quoted(1001));
  ASSERT_TRUE(recorder.WaitForClose());
  Seen seen = recorder.Snapshot();
  // Still one: the oversized message closes the connection and is not delivered.
  EXPECT_EQ(seen.messages.size(), 1u);
  ASSERT_EQ(seen.closes.size(), 1u);
  EXPECT_EQ(seen.closes[0].Code, 1009);
  EXPECT_EQ(seen.closes[0].Reason, "Message larger than 1000 bytes");
  ASSERT_TRUE(server.WaitFor([](const Observed& o) { return o.closeCode.has_value(); }));
  EXPECT_EQ(*server.Snapshot().closeCode, 1009);
}

TEST(WSMsgConnectionTest, SendsQueueInOrderFromSeveralThreadsAndNothingBeforeOpen) {
  TestWsServer server;
  ConnectionRecorder recorder;
  log::LogCapture capture;
  WSMsgConnection connection(LocalUrl(server.port()), false, "", {"kx"}, TestSettings());
  recorder.Attach(connection);
  auto early = JSON::Object();
  early->SetField("early", true);
  // Sent before ConnectAsync, this must be dropped and not queued; the loop at the end checks that
  // no text has the field.
  connection.SendAsync(early);
  EXPECT_TRUE(capture.Contains("[WSMsgConnection] SendAsync - The connection is not open, message dropped"));
  connection.ConnectAsync();
  ASSERT_TRUE(recorder.WaitForOpen());

  constexpr int kPerThread = 200;
  auto sendAll = [&](int sender) {
    for (int i = 0; i < kPerThread; ++i) {
      auto doc = JSON::Object();
      doc->SetField("s", sender);
      doc->SetField("i", i);
      connection.SendAsync(doc);
    }
  };
  // Two senders race, so their texts may interleave in any way, but each sender's own texts must
  // keep their order.
  std::thread a(sendAll, 0), b(sendAll, 1);
  a.join();
  b.join();
  ASSERT_TRUE(server.WaitFor([](const Observed& o) { return o.received.size() >= 2 * kPerThread; }));
  Observed observed = server.Snapshot();
  ASSERT_EQ(observed.received.size(), 2u * kPerThread);
  // The next i expected from each sender. With s,i arriving as 0,0 then 1,0 then 0,1, it goes from
  // {0, 0} to {1, 0}, {1, 1} and {2, 1}.
  int next[2] = {0, 0};
  for (const auto& text : observed.received) {
    auto doc = JSON::Parse(text);
    ASSERT_NE(doc, nullptr) << text;
    ASSERT_FALSE(doc->HasField("early"));
    int s = static_cast<int>(doc->GetFieldAsNumber("s"));
    EXPECT_EQ(static_cast<int>(doc->GetFieldAsNumber("i")), next[s]++);
  }
}

// The peer vanishing while a send is still being written (the peer reads
// nothing, so the socket's buffers fill up): the end must leave the text in
// flight to its write, and the connection still reports exactly one close.
TEST(WSMsgConnectionTest, PeerLostWhileASendIsInFlightEndsInOneClose) {
  TestWsServer server(NotReading());
  ConnectionRecorder recorder;
  {
    WSMsgConnection connection(LocalUrl(server.port()), false, "", {"kx"}, TestSettings());
    recorder.Attach(connection);
    connection.ConnectAsync();
    ASSERT_TRUE(recorder.WaitForOpen());
    auto big = JSON::Object();
    // 1 << 20 is 1 MiB, so the 16 sends below come to 16 MiB, queued against a server that reads
    // nothing.
    big->SetField("padding", std::string(1 << 20, 'x'));
    for (int i = 0; i < 16; ++i) connection.SendAsync(big);
    std::this_thread::sleep_for(50ms);
    server.Drop();
    ASSERT_TRUE(recorder.WaitForClose());
    std::this_thread::sleep_for(50ms);
  }
  Seen seen = recorder.Snapshot();
  ASSERT_EQ(seen.closes.size(), 1u);
  EXPECT_EQ(seen.closes[0].Code, 1006);
}

// The sanitizer builds are what catch a late call here; the flag catches
// one that lands while the memory still looks alive.
TEST(WSMsgConnectionTest, DestroyingAtAnyMomentRaisesNothingAfterwards) {
  TestWsServer server(Echoing());
  // Atomic because the handlers read gone and add to late on another thread while the test sets
  // gone.
  std::atomic<bool> gone{false};
  std::atomic<int> late{0};
  for (int round = 0; round < 30; ++round) {
    gone = false;
    ConnectionRecorder recorder;
    {
      WSMsgConnection connection(LocalUrl(server.port()), false, "", {"kx"}, TestSettings());
      recorder.Attach(connection);
      // Adds 1 when gone is already true and 0 otherwise, so late counts the events raised after
      // destruction.
      Subscription s1 = connection.OnClose.Subscribe([&](MsgConnection&, const CloseEventArgs&) { late += gone; });
      Subscription s2 = connection.OnMessage.Subscribe([&](MsgConnection&, const JSONMessageEventArgs&) { late += gone; });
      Subscription s3 = connection.OnOpen.Subscribe([&](MsgConnection&) { late += gone; });
      connection.ConnectAsync();
      // round % 3 picks the moment: 0 destroys while connecting or just after, 1 once open, 2 with
      // a send and a close under way.
      if (round % 3 != 0) {
        ASSERT_TRUE(recorder.WaitForOpen());
      }
      if (round % 3 == 2) {
        connection.SendAsync(JSON::Object());
        connection.CloseAsync(1001, "CLOSE_GOING_AWAY");
      }
      // Waits 0 to 4 ms. As 3 and 5 share no factor, the 30 rounds meet each of the 15 pairs of
      // moment and delay twice.
      std::this_thread::sleep_for(std::chrono::milliseconds(round % 5));
    }
    gone = true;
    std::this_thread::sleep_for(2ms);
    // Zero is fine as well, since a connection destroyed early raises no close.
    EXPECT_LE(recorder.Snapshot().closes.size(), 1u);
  }
  EXPECT_EQ(late, 0);
}

TEST(WSMsgConnectionTest, MayBeDestroyedFromItsOwnCloseHandler) {
  TestWsServer server;
  // Held by pointer so that the close handler can destroy it while the event is still being
  // raised.
  auto connection = std::make_unique<WSMsgConnection>(LocalUrl(server.port()), false, "",
                                                      std::vector<std::string>{"kx"}, TestSettings());
  std::mutex mutex;
  std::condition_variable done;
  bool destroyed = false;
  Subscription opened = connection->OnOpen.Subscribe([&](MsgConnection& sender) { sender.CloseAsync(1000, ""); });
  Subscription closed = connection->OnClose.Subscribe([&](MsgConnection&, const CloseEventArgs&) {
    // Held across the reset and the flag, so the test thread sees both or neither.
    std::lock_guard<std::mutex> lock(mutex);
    connection.reset();
    destroyed = true;
    done.notify_all();
  });
  connection->ConnectAsync();
  // Locked only after ConnectAsync; the flag is checked before waiting, so a close that is already
  // over is not missed.
  std::unique_lock<std::mutex> lock(mutex);
  ASSERT_TRUE(done.wait_for(lock, 10s, [&] { return destroyed; }));
  EXPECT_EQ(connection, nullptr);
  lock.unlock();
  // Let the network thread, now on its own, wind down before the server goes.
  std::this_thread::sleep_for(100ms);
}

}  // namespace
}  // namespace kx
