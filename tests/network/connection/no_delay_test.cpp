// Motion batches and menu commands are small and wait on nothing: the
// console socket must send them at once instead of holding them back to
// coalesce with later writes. The phone's socket lives in this process, so
// the test finds it among the process's descriptors and reads its option.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "network/connection/connection_recorder.h"
#include "network/connection/test_ws_server.h"
#include "network/message_connection/ws_msg_connection.h"

namespace kx {
namespace {

using namespace std::chrono_literals;
using testing::ConnectionRecorder;
using testing::TestWsServer;
using Seen = ConnectionRecorder::Seen;

uint16_t PortOf(const sockaddr_storage& address) {
  if (address.ss_family != AF_INET) return 0;
  return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
}

// The no-delay flag of this process's TCP socket whose `side` port is
// `port` (local or peer), or nothing when there is no such socket.
std::optional<bool> NoDelayOfSocket(uint16_t port, bool peerSide) {
  DIR* fds = opendir("/proc/self/fd");
  if (!fds) return std::nullopt;
  std::optional<bool> found;
  while (dirent* entry = readdir(fds)) {
    const int fd = std::atoi(entry->d_name);
    if (fd <= 2) continue;
    int type = 0;
    socklen_t length = sizeof type;
    if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) != 0 || type != SOCK_STREAM) continue;
    sockaddr_storage local{}, peer{};
    socklen_t localLength = sizeof local, peerLength = sizeof peer;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLength) != 0) continue;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0) continue;
    if (PortOf(peerSide ? peer : local) != port) continue;
    int noDelay = 0;
    length = sizeof noDelay;
    if (getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, &length) == 0) found = noDelay != 0;
    break;
  }
  closedir(fds);
  return found;
}

WSMsgConnection::Settings Settings() {
  WSMsgConnection::Settings s;
  s.waitTime = 10s;
  s.acceptTimeout = 10s;
  s.punchListenAddress = "127.0.0.1";
  return s;
}

TEST(ConsoleSocketTest, DialledConnectionSendsWithoutDelay) {
  TestWsServer server(testing::TestWsServerOptions{});
  ConnectionRecorder recorder;
  WSMsgConnection connection("ws://127.0.0.1:" + std::to_string(server.port()) + "/smartphone", false, "", {"kx"},
                             Settings());
  recorder.Attach(connection);
  connection.ConnectAsync();
  ASSERT_TRUE(recorder.WaitForOpen());
  // The phone's socket is the one whose peer is the server's port.
  EXPECT_EQ(NoDelayOfSocket(server.port(), /*peerSide=*/true), std::optional<bool>(true));
}

TEST(ConsoleSocketTest, PunchedConnectionSendsWithoutDelay) {
  TestWsServer server(testing::TestWsServerOptions{});
  ConnectionRecorder recorder;
  WSMsgConnection connection("ws://127.0.0.1:9/smartphone", true, "", {"kx"}, Settings());
  recorder.Attach(connection);
  connection.ConnectAsync();
  ASSERT_TRUE(recorder.WaitFor([](const Seen& s) { return !s.punches.empty() || !s.closes.empty(); }));
  const Seen seen = recorder.Snapshot();
  ASSERT_FALSE(seen.punches.empty());
  const uint16_t port = static_cast<uint16_t>(seen.punches[0].Port);
  ASSERT_TRUE(server.DialAndServe(port));
  ASSERT_TRUE(recorder.WaitForOpen());
  // The phone's accepted socket is the one whose local port is the punch port.
  EXPECT_EQ(NoDelayOfSocket(port, /*peerSide=*/false), std::optional<bool>(true));
}

}  // namespace
}  // namespace kx
