/*
 * Tests the mode in which the phone listens on a port, announces it with a punch event, and takes
 * one incoming TCP connection on which it is still the WebSocket client.
 * TestWsServer::DialAndServe plays the console that calls back. Each test waits for the announced
 * port first, then lets the console connect, the accept time run out, the caller close, or the
 * object be destroyed. Afterwards a dial to the port must fail, which shows that the listener is
 * gone.
 */
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <memory>
#include <thread>

#include "network/connection/connection_recorder.h"
#include "network/connection/test_certificate.h"
#include "network/connection/test_ws_server.h"
#include "network/message_connection/ws_msg_connection.h"
#include "platform/build_settings.h"

namespace kx {
namespace {

using namespace std::chrono_literals;
using LightJSON::JSON;
using testing::ConnectionRecorder;
using testing::TestCertificate;
using testing::TestWsServer;
using testing::TestWsServerOptions;
using Observed = TestWsServer::Observed;
using Seen = ConnectionRecorder::Seen;

WSMsgConnection::Settings PunchSettings() {
  WSMsgConnection::Settings s;
  s.heartbeatPeriod = 100ms;
  s.waitTime = 10s;
  // This bounds the wait for the console's dial; the timeout test shortens it to 200 ms.
  s.acceptTimeout = 10s;
  s.punchListenAddress = "127.0.0.1";
  return s;
}

// A real connection attempt: while the listener is up, it would take the place of the console, so
// call this only once the listener should be gone.
bool CanDial(uint16_t port) {
  boost::asio::io_context io;
  boost::asio::ip::tcp::socket socket(io);
  boost::system::error_code ec;
  socket.connect({boost::asio::ip::make_address("127.0.0.1"), port}, ec);
  return !ec;
}

uint16_t WaitForPunchPort(const ConnectionRecorder& recorder) {
  // Also wakes on a close, so a connection that fails before its punch returns 0 at once and does
  // not sit out the wait.
  if (!recorder.WaitFor([](const Seen& s) { return !s.punches.empty() || !s.closes.empty(); })) return 0;
  Seen seen = recorder.Snapshot();
  return seen.punches.empty() ? 0 : seen.punches[0].Port;
}

// The console dials the phone and the phone stays the WebSocket client, in
// the clear and over TLS with the pinned key.
TEST(WSMsgConnectionPunchTest, TheConsoleConnectsBackAndThePhoneStaysTheClient) {
  // Made once outside the loop, because the options keep a pointer to it.
  const TestCertificate console = TestCertificate::Generate(build::KX_CERT_IMPORT_PASSWORD);
  for (bool secure : {false, true}) {
    TestWsServerOptions options;
    options.echo = true;
    if (secure) options.certificate = &console;
    TestWsServer server(options);
    ConnectionRecorder recorder;
    // The URL's port is the console's; the punch never dials it.
    const std::string url = std::string(secure ? "wss" : "ws") + "://127.0.0.1:9/smartphone";
    WSMsgConnection connection(url, true, secure ? console.certificatePem : "", {"kx"}, PunchSettings());
    std::thread::id punchThread;
    recorder.Attach(connection, [&](const PunchEventArgs&) { punchThread = std::this_thread::get_id(); });
    connection.ConnectAsync();

    uint16_t port = WaitForPunchPort(recorder);
    ASSERT_NE(port, 0) << secure;
    Seen seen = recorder.Snapshot();
    EXPECT_EQ(seen.punches[0].consoleIP, "127.0.0.1:9");
    // The port is announced before anything connects, so no open may have been raised yet.
    EXPECT_EQ(seen.opens, 0);

    ASSERT_TRUE(server.DialAndServe(port));
    ASSERT_TRUE(recorder.WaitForOpen()) << secure;
    EXPECT_EQ(server.Snapshot().offeredProtocols, "kx");
    // Exactly one connection is taken; the listener is gone.
    EXPECT_FALSE(CanDial(port));

    // The server echoes, so one round trip shows that both directions work over the accepted
    // connection.
    auto doc = JSON::Object();
    doc->SetField("punched", true);
    connection.SendAsync(doc);
    ASSERT_TRUE(recorder.WaitForMessages(1));
    ASSERT_NE(recorder.Snapshot().messages[0], nullptr);
    EXPECT_TRUE(recorder.Snapshot().messages[0]->GetFieldAsBool("punched"));

    seen = recorder.Snapshot();
    EXPECT_TRUE(seen.closes.empty());
    // The punch was raised on the thread that then waited and opened.
    EXPECT_EQ(punchThread, seen.threads.front());
    EXPECT_EQ(punchThread, seen.threads[1]);
  }
}

TEST(WSMsgConnectionPunchTest, NobodyConnectingEndsWith1016AfterTheAcceptTime) {
  ConnectionRecorder recorder;
  auto settings = PunchSettings();
  settings.acceptTimeout = 200ms;
  uint16_t port = 0;
  {
    WSMsgConnection connection("ws://192.168.1.20:8080/smartphone", true, "", {"kx"}, settings);
    recorder.Attach(connection);
    connection.ConnectAsync();
    port = WaitForPunchPort(recorder);
    ASSERT_NE(port, 0);
    ASSERT_TRUE(recorder.WaitForClose());
    EXPECT_FALSE(CanDial(port));
    // Time for a second close to arrive before the count is checked below.
    std::this_thread::sleep_for(50ms);
  }
  Seen seen = recorder.Snapshot();
  // Host and port come from the URL, which is not dialled in this mode.
  EXPECT_EQ(seen.punches[0].consoleIP, "192.168.1.20:8080");
  EXPECT_EQ(seen.opens, 0);
  ASSERT_EQ(seen.closes.size(), 1u);
  EXPECT_EQ(seen.closes[0].Code, WSMsgConnection::NatPunchTimeout);
  EXPECT_EQ(seen.closes[0].Code, 1016);
  EXPECT_EQ(seen.closes[0].Reason, "Timeout while waiting for a NAT punching connection");
}

TEST(WSMsgConnectionPunchTest, CloseAsyncWhileWaitingStopsListeningWithOneClose) {
  ConnectionRecorder recorder;
  uint16_t port = 0;
  {
    WSMsgConnection connection("ws://console.local:8080/smartphone", true, "", {"kx"}, PunchSettings());
    recorder.Attach(connection);
    connection.ConnectAsync();
    port = WaitForPunchPort(recorder);
    ASSERT_NE(port, 0);
    connection.CloseAsync(1001, "CLOSE_GOING_AWAY");
    ASSERT_TRUE(recorder.WaitForClose());
    EXPECT_FALSE(CanDial(port));
    std::this_thread::sleep_for(50ms);
  }
  Seen seen = recorder.Snapshot();
  // The URL holds a host name here, not an IP address, and the event then carries no consoleIP.
  EXPECT_EQ(seen.punches[0].consoleIP, "");
  ASSERT_EQ(seen.closes.size(), 1u);
  EXPECT_EQ(seen.closes[0].Code, 1001);
  EXPECT_EQ(seen.closes[0].Reason, "CLOSE_GOING_AWAY");
}

TEST(WSMsgConnectionPunchTest, DestroyedWhileWaitingStopsListening) {
  ConnectionRecorder recorder;
  uint16_t port = 0;
  {
    WSMsgConnection connection("ws://127.0.0.1:9/smartphone", true, "", {"kx"}, PunchSettings());
    recorder.Attach(connection);
    connection.ConnectAsync();
    port = WaitForPunchPort(recorder);
    // Port 0 means no punch came, and the dial check below would then pass without proving a
    // thing.
    ASSERT_NE(port, 0);
  }
  EXPECT_FALSE(CanDial(port));
  // Destruction is silent: the owner gets no close event for it.
  EXPECT_TRUE(recorder.Snapshot().closes.empty());
}

}  // namespace
}  // namespace kx
