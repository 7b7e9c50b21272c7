// The message connection against peers that break the rules: frames no
// WebSocket server may send, refused upgrades, addresses that would rewrite
// the upgrade request, and a peer that floods it with messages.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "network/connection/connection_recorder.h"
#include "network/connection/raw_ws_peer.h"
#include "network/connection/test_ws_server.h"
#include "network/message_connection/receive_window.h"
#include "network/message_connection/ws_msg_connection.h"
#include "platform/log/log.h"

namespace kx {
namespace {

using namespace std::chrono_literals;
using testing::ConnectionRecorder;
using testing::RawWsPeer;

WSMsgConnection::Settings TestSettings() {
  WSMsgConnection::Settings s;
  s.heartbeatPeriod = 10s;
  s.waitTime = 5s;
  return s;
}

std::string LocalUrl(uint16_t port, const std::string& path = "/smartphone") {
  return "ws://127.0.0.1:" + std::to_string(port) + path;
}

struct FrameCase {
  const char* name;
  std::string frame;  // sent by the peer right after the upgrade
  uint16_t expected;  // what the phone sends on the wire, and reports
};

class BrokenFrameTest : public ::testing::TestWithParam<FrameCase> {};

TEST_P(BrokenFrameTest, TheCloseReportedIsTheStatusSentOnTheWire) {
  const FrameCase& c = GetParam();
  RawWsPeer peer([&](const std::string& request) { return RawWsPeer::Upgrade(request, "kx") + c.frame; });
  ConnectionRecorder recorder;
  WSMsgConnection connection(LocalUrl(peer.port()), false, "", {"kx"}, TestSettings());
  recorder.Attach(connection);
  connection.ConnectAsync();

  ASSERT_TRUE(recorder.WaitForClose());
  ASSERT_TRUE(peer.WaitDone());
  const auto sent = RawWsPeer::FirstCloseCode(peer.Snapshot().received);
  ASSERT_TRUE(sent.has_value()) << "the phone sent no close frame";
  EXPECT_EQ(*sent, c.expected);
  const CloseEventArgs close = recorder.Snapshot().closes.at(0);
  EXPECT_EQ(close.Code, c.expected) << close.Reason;
  EXPECT_EQ(close.Cause.stage, "protocol");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenFrameTest,
    ::testing::Values(
        FrameCase{"ReservedOpcode", std::string("\x83\x00", 2), 1002},
        FrameCase{"ReservedBits", std::string("\xC1\x01x", 3), 1002},
        FrameCase{"MaskedFromTheServer", std::string("\x81\x81\x01\x02\x03\x04x", 7), 1002},
        FrameCase{"FragmentedPing", std::string("\x09\x00", 2), 1002},
        FrameCase{"CloseWithAReservedStatus", std::string("\x88\x02\x03\xE7", 4), 1002},
        FrameCase{"CloseWithAOneBytePayload", std::string("\x88\x01\x00", 3), 1002},
        FrameCase{"TextThatIsNotUtf8", std::string("\x81\x02\xFF\xFE", 4), 1007}),
    [](const ::testing::TestParamInfo<FrameCase>& info) { return std::string(info.param.name); });

// A peer that breaks the protocol and then keeps the socket open cannot
// hold the connection past the close wait.
TEST(WsHostilePeerTest, APeerThatNeverHangsUpIsLeftWithinTheCloseWait) {
  RawWsPeer peer([](const std::string& request) { return RawWsPeer::Upgrade(request, "kx") + std::string("\x83\x00", 2); },
                 /*closeAfterClientClose=*/false);
  WSMsgConnection::Settings settings = TestSettings();
  settings.waitTime = 500ms;
  settings.heartbeatPeriod = 100ms;
  ConnectionRecorder recorder;
  WSMsgConnection connection(LocalUrl(peer.port()), false, "", {"kx"}, settings);
  recorder.Attach(connection);
  const auto start = std::chrono::steady_clock::now();
  connection.ConnectAsync();
  ASSERT_TRUE(recorder.WaitForClose(5s));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
  EXPECT_EQ(RawWsPeer::FirstCloseCode(peer.Snapshot().received), 1002);
  EXPECT_EQ(recorder.Snapshot().closes.at(0).Cause.timeout, "close");
}

TEST(WsHostilePeerTest, ARefusedUpgradeCarriesItsHttpStatus) {
  RawWsPeer peer([](const std::string&) {
    return std::string("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
  });
  ConnectionRecorder recorder;
  WSMsgConnection connection(LocalUrl(peer.port()), false, "", {"kx"}, TestSettings());
  recorder.Attach(connection);
  connection.ConnectAsync();
  ASSERT_TRUE(recorder.WaitForClose());
  const CloseEventArgs close = recorder.Snapshot().closes.at(0);
  EXPECT_EQ(close.Code, 1006);
  EXPECT_EQ(close.Cause.stage, "upgrade");
  EXPECT_EQ(close.Cause.httpStatus, 400);
}

// Text from a discovery answer or the service must never become a second
// header or a second request.
TEST(WsHostilePeerTest, AnAddressWithLineBreaksOrSpacesIsNeverDialled) {
  log::LogCapture log;
  for (const std::string& path : {std::string("/smartphone\r\nX-Injected: 1"), std::string("/smart phone"),
                                 std::string("/a\nb"), std::string("/a\0b", 4), std::string("/a\x7f")}) {
    RawWsPeer peer([](const std::string& request) { return RawWsPeer::Upgrade(request, "kx"); });
    ConnectionRecorder recorder;
    WSMsgConnection connection(LocalUrl(peer.port(), path), false, "", {"kx"}, TestSettings());
    recorder.Attach(connection);
    connection.ConnectAsync();
    ASSERT_TRUE(recorder.WaitForClose());
    EXPECT_EQ(recorder.Snapshot().opens, 0);
    EXPECT_EQ(recorder.Snapshot().closes.at(0).Cause.stage, "address");
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(peer.Snapshot().connected) << "dialled for " << path;
  }
}

// A peer that sends faster than the reader handles: the connection stops
// reading once the window is full, and reads on when the reader makes room.
TEST(WsHostilePeerTest, AFullReceiveWindowStopsReadingUntilTheReaderMakesRoom) {
  testing::TestWsServer server;
  auto window = std::make_shared<ReceiveWindow>(256 * 1024);
  WSMsgConnection::Settings settings = TestSettings();
  settings.receiveWindow = window;
  ConnectionRecorder recorder;
  WSMsgConnection connection(LocalUrl(server.port()), false, "", {"kx"}, settings);
  recorder.Attach(connection);
  connection.ConnectAsync();
  ASSERT_TRUE(recorder.WaitForOpen());

  constexpr int kMessages = 40;
  const std::string pad(64 * 1024, 'x');
  for (int i = 0; i < kMessages; ++i) server.Send(R"({"n":)" + std::to_string(i) + R"(,"pad":")" + pad + "\"}");

  // Nothing is released: the reader stops after the window is full.
  ASSERT_TRUE(recorder.WaitFor([](const auto& s) { return s.messages.size() >= 4; }));
  std::this_thread::sleep_for(300ms);
  const size_t parkedAt = recorder.Snapshot().messages.size();
  EXPECT_TRUE(window->parked());
  EXPECT_LT(parkedAt, static_cast<size_t>(kMessages));
  EXPECT_LE(window->peakBytes(), 256 * 1024 + pad.size() + 64);

  // The reader hands back what it handled, message by message.
  size_t released = 0;
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (recorder.Snapshot().messages.size() < kMessages && std::chrono::steady_clock::now() < deadline) {
    const auto seen = recorder.Snapshot().messages;
    for (; released < seen.size(); ++released) window->Release(LightJSON::JSON::Stringify(seen[released]).size());
    std::this_thread::sleep_for(5ms);
  }
  const auto seen = recorder.Snapshot().messages;
  ASSERT_EQ(seen.size(), static_cast<size_t>(kMessages)) << "nothing may be dropped";
  for (int i = 0; i < kMessages; ++i) EXPECT_EQ(seen[i]->GetFieldAsNumber("n"), i);
  EXPECT_TRUE(recorder.Snapshot().closes.empty());
}

}  // namespace
}  // namespace kx
