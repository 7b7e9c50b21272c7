/*
 * These tests open a WSMsgConnection to a TLS server on the loopback address and check which pins
 * let it through and which host names it announces. The suite generates two certificates once; the
 * servers present console_, while stranger_ serves only as a pin that does not match. A
 * ConnectionRecorder, attached before ConnectAsync, collects opens, messages and closes, and the
 * tests wait on it before they read a snapshot. The server's own snapshot tells how far the
 * handshake got on the other side.
 */
#include <gtest/gtest.h>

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

class WSMsgConnectionTlsTest : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite, so the tests share both certificates and must
  // leave them unchanged.
  static void SetUpTestSuite() {
    console_ = new TestCertificate(TestCertificate::Generate(build::KX_CERT_IMPORT_PASSWORD));
    stranger_ = new TestCertificate(TestCertificate::Generate(build::KX_CERT_IMPORT_PASSWORD));
  }
  static void TearDownTestSuite() {
    delete console_;
    delete stranger_;
  }

  static WSMsgConnection::Settings Settings() {
    WSMsgConnection::Settings s;
    s.heartbeatPeriod = 100ms;
    s.waitTime = 10s;
    return s;
  }

  static TestCertificate* console_;
  static TestCertificate* stranger_;
};
TestCertificate* WSMsgConnectionTlsTest::console_ = nullptr;
TestCertificate* WSMsgConnectionTlsTest::stranger_ = nullptr;

TEST_F(WSMsgConnectionTlsTest, OpensOnlyWhenThePeerHasThePinnedKey) {
  const struct {
    const char* what;
    std::string pinned;
    bool opens;
    // Looked up as a substring of the close reason, so the text that follows the fragment may
    // vary. Rows that open never read it.
    const char* reasonFragment;
  } cases[] = {
      {"PEM of the console's certificate", console_->certificatePem, true, ""},
      {"base64 DER of the console's certificate", console_->certificateBase64, true, ""},
      {"base64 PKCS#12 of the console's certificate", console_->pkcs12Base64, true, ""},
      {"another certificate", stranger_->certificatePem, false, "TLS handshake failed: "},
      // Without a pin the system's trust store decides, and it has never
      // heard of this self-signed console.
      {"no pin", "", false, "TLS handshake failed: "},
      {"unreadable pin", "garbage", false, "The pinned certificate could not be read"},
  };
  for (const auto& c : cases) {
    // Each row gets its own server and recorder, so the counts checked below belong to that row
    // alone.
    TestWsServerOptions options;
    options.certificate = console_;
    options.echo = true;
    TestWsServer server(options);
    ConnectionRecorder recorder;
    {
      WSMsgConnection connection("wss://127.0.0.1:" + std::to_string(server.port()) + "/smartphone", false,
                                 c.pinned, {"kx"}, Settings());
      recorder.Attach(connection);
      connection.ConnectAsync();
      if (c.opens) {
        ASSERT_TRUE(recorder.WaitForOpen()) << c.what;
        auto doc = JSON::Object();
        doc->SetField("over", "tls");
        connection.SendAsync(doc);
        ASSERT_TRUE(recorder.WaitForMessages(1)) << c.what;
        ASSERT_NE(recorder.Snapshot().messages[0], nullptr);
        EXPECT_EQ(recorder.Snapshot().messages[0]->GetFieldAsString("over"), "tls");
      } else {
        ASSERT_TRUE(recorder.WaitForClose()) << c.what;
        // WaitForClose has already returned, so this pause leaves time for a surplus close or a
        // late open to be recorded before they are counted.
        std::this_thread::sleep_for(20ms);
      }
    }
    Seen seen = recorder.Snapshot();
    if (c.opens) {
      EXPECT_TRUE(seen.closes.empty()) << c.what;
      continue;
    }
    EXPECT_EQ(seen.opens, 0) << c.what;
    // A refused certificate must stop the connection before the WebSocket upgrade, so the server
    // never sees the HTTP request completed.
    EXPECT_FALSE(server.Snapshot().upgraded) << c.what;
    ASSERT_EQ(seen.closes.size(), 1u) << c.what;
    // 1015 is the WebSocket code for a failed TLS handshake. An unreadable pin is reported with it
    // too, and only the reason text tells the cases apart.
    EXPECT_EQ(seen.closes[0].Code, 1015) << c.what;
    EXPECT_NE(seen.closes[0].Reason.find(c.reasonFragment), std::string::npos) << seen.closes[0].Reason;
  }
}

// TLS server name indication carries DNS names and not literal addresses, so the server must see
// "localhost" but no name at all for 127.0.0.1.
TEST_F(WSMsgConnectionTlsTest, IndicatesTheHostNameButNotAnAddress) {
  for (const char* host : {"localhost", "127.0.0.1"}) {
    TestWsServerOptions options;
    options.certificate = console_;
    TestWsServer server(options);
    ConnectionRecorder recorder;
    WSMsgConnection connection("wss://" + std::string(host) + ":" + std::to_string(server.port()) + "/smartphone",
                               false, console_->certificatePem, {"kx"}, Settings());
    recorder.Attach(connection);
    connection.ConnectAsync();
    ASSERT_TRUE(recorder.WaitForOpen()) << host;
    auto serverName = server.Snapshot().serverName;
    if (std::string(host) == "localhost") {
      ASSERT_TRUE(serverName.has_value());
      EXPECT_EQ(*serverName, "localhost");
    } else {
      EXPECT_FALSE(serverName.has_value());
    }
  }
}

}  // namespace
}  // namespace kx
