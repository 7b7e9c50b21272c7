// The values the product runs with. Tests everywhere else shorten limits and
// move ports through these settings, so a changed default would otherwise go
// unnoticed: consoles listen on 6000 and answer to 7000, and every time limit
// is one the game and the controller service are built around.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "network/discovery/discovery_relay.h"
#include "network/discovery/discovery_settings.h"
#include "network/message_connection/ws_msg_connection_settings.h"
#include "network/session/console_network_manager_settings.h"
#include "online/http/http_settings.h"

namespace kx {
namespace {

using namespace std::chrono_literals;

TEST(ProductDefaultsTest, SettingsStartFromTheProductsValues) {
  const ConsoleNetworkManagerSettings session;
  const WSMsgConnectionSettings& connection = session.connection;
  const DiscoverySettings discovery;
  const DiscoveryRelaySettings relay;
  const HttpEngineSettings http;
  struct Row {
    const char* name;
    double actual;
    double expected;
  };
  const Row rows[] = {
      {"session connect limit (s)", session.connectionTimeoutSeconds, 15},
      {"heartbeat period (ms)", static_cast<double>(connection.heartbeatPeriod.count()), 5000},
      {"ping and close wait (ms)", static_cast<double>(connection.waitTime.count()), 20000},
      {"punch accept wait (ms)", static_cast<double>(connection.acceptTimeout.count()), 20000},
      {"largest console message (bytes)", static_cast<double>(connection.maxMessageBytes), 1024 * 1024},
      {"phone's discovery port", static_cast<double>(discovery.localPort), 7000},
      {"consoles' discovery port", static_cast<double>(discovery.destinationPort), 6000},
      {"query period (ms)", static_cast<double>(discovery.queryPeriod.count()), 500},
      {"discovery round (ms)", static_cast<double>(discovery.roundLength.count()), 5000},
      {"largest discovery answer (bytes)", static_cast<double>(discovery.maxDatagramBytes), 8192},
      {"relay listens on", static_cast<double>(relay.listenPort), 6000},
      {"relay answers to", static_cast<double>(relay.replyPort), 7000},
      {"controller-service request limit (s)", http.timeoutSeconds, 20},
  };
  for (const Row& row : rows) EXPECT_EQ(row.actual, row.expected) << row.name;

  EXPECT_EQ(discovery.destinationAddress, "255.255.255.255");
  EXPECT_EQ(discovery.localAddress, "0.0.0.0");
  EXPECT_EQ(connection.punchListenAddress, "0.0.0.0");
}

}  // namespace
}  // namespace kx
