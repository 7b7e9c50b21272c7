/*
 * Checks the two pairing calls: pairing-info, which describes a registered console, and
 * initiate-punch-pairing, which sends a PUNCH line to that console's control port. A
 * FakeControlPort on its own thread plays the console. A typical test registers its port with the
 * emulator, posts a punch as the phone, checks the status, and then calls Received to see the line
 * that reached the console. The emulator's own Punches records are compared as well.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "emulator_fixture.h"

namespace kx::service_emulator::test {
namespace {

using LightJSON::JSONPtr;

// Stands in for a console's control port: takes one connection, answers the
// first line with `reply` (nothing when empty) and keeps what arrives until
// the peer closes.
class FakeControlPort {
 public:
  // The port in the zeroed address is 0, so the system picks one and getsockname reads it back.
  // Listening starts before the thread does, so a connection made right after construction is
  // queued until Serve accepts it.
  explicit FakeControlPort(std::string reply = "OK connected") : reply_(std::move(reply)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    ::listen(fd_, 4);
    socklen_t length = sizeof(address);
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~FakeControlPort() {
    // The flag ends only the wait for a connection. Once a client is accepted, the thread finishes
    // when the peer closes or stays silent for 3000 ms.
    stop_ = true;
    // The join comes before the close, so the thread never polls or accepts on a closed
    // descriptor.
    if (thread_.joinable()) thread_.join();
    ::close(fd_);
  }
  uint16_t port() const { return port_; }
  // Everything received on the connection, once it was closed.
  std::string Received() {
    // Joining is what makes received_ readable without a lock. It waits for as long as no
    // connection arrives, so call this only when a punch was sent to this port.
    if (thread_.joinable()) thread_.join();
    return received_;
  }

 private:
  void Serve() {
    pollfd p{fd_, POLLIN, 0};
    // Polling in slices of 20 ms lets the thread notice stop_ soon when nobody connects.
    while (!stop_ && ::poll(&p, 1, 20) == 0) {
    }
    if (stop_) return;
    int client = ::accept(fd_, nullptr, nullptr);
    char chunk[256];
    ssize_t n;
    bool answered = false;
    pollfd c{client, POLLIN, 0};
    // The 3000 ms limit applies to each wait, not to the whole connection.
    while (::poll(&c, 1, 3000) > 0 && (n = ::recv(client, chunk, sizeof(chunk), 0)) > 0) {
      received_.append(chunk, static_cast<size_t>(n));
      // The line may arrive in several pieces, so the whole text so far is searched for its
      // newline. The answered flag keeps the reply to one, even if more data follows.
      if (!answered && !reply_.empty() && received_.find('\n') != std::string::npos) {
        answered = true;
        std::string line = reply_ + "\n";
        ::send(client, line.data(), line.size(), MSG_NOSIGNAL);
      }
    }
    ::close(client);
  }

  std::string reply_;
  int fd_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::string received_;
  std::thread thread_;
};

// Gives a port on which nothing listens: the system assigns one, and the socket is closed without
// ever listening. Connecting is then refused, unless the system has handed the number out again.
uint16_t ClosedPort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
  socklen_t length = sizeof(address);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

// The port is inserted without quotes, so a caller can pass any JSON number: "5000.5" becomes
// "mobilePort":5000.5. A port sent as text needs a body written by hand.
std::string PunchBody(const std::string& code, const std::string& ip, const std::string& port) {
  return R"({"pairingCode":")" + code + R"(","mobileIP":")" + ip + R"(","mobilePort":)" + port + "}";
}

class PairingTest : public EmulatorTest {
 protected:
  void SetUp() override {
    EmulatorTest::SetUp();
    session_ = OpenSession();
  }
  RawResponse PairingInfo(const std::string& code) {
    return Send("GET", "/sessions/v1/pairing-info?code=" + code, SessionHeaders(session_));
  }
  RawResponse Punch(const std::string& body) {
    return Send("POST", "/sessions/v1/initiate-punch-pairing", JsonBodyHeaders(SessionHeaders(session_)), body);
  }
  std::string session_;
};

TEST_F(PairingTest, PairingInfoDescribesTheRegisteredConsole) {
  RegisterConsole("123456", false, 0, "https://127.0.0.1:9443/");
  RegisterConsole("654321", true);
  RawResponse direct = PairingInfo("123456");
  ASSERT_EQ(direct.status, 200) << direct.body;
  JSONPtr body = ParseBody(direct);
  // Comparing the whole key list fixes both the set of fields and their order.
  std::vector<std::string> keys;
  for (const auto& [key, value] : body->Children()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"pairingUrl", "tlsCertificate", "titleId", "displayName"}));
  // Answered as registered: the phone strips the trailing "/" itself.
  EXPECT_EQ(body->GetFieldAsString("pairingUrl"), "https://127.0.0.1:9443/");
  EXPECT_EQ(body->GetFieldAsString("titleId"), "CUSA00001");
  EXPECT_EQ(body->GetFieldAsString("displayName"), "Living room");
  // For a console reached directly the field is left out, not sent as false.
  EXPECT_FALSE(body->HasField("requiresPunchPairing"));

  JSONPtr punched = ParseBody(PairingInfo("654321"));
  ASSERT_TRUE(punched->HasField("requiresPunchPairing"));
  EXPECT_TRUE(punched->GetField("requiresPunchPairing")->IsBool());
  EXPECT_TRUE(punched->GetFieldAsBool("requiresPunchPairing"));
}

TEST_F(PairingTest, PairingInfoErrors) {
  RegisterConsole("123456", false);
  // A well-formed code that is not registered gives 404, while a malformed, empty or absent one
  // gives 400.
  EXPECT_EQ(PairingInfo("000000").status, 404);
  EXPECT_EQ(PairingInfo("12a456").status, 400);
  EXPECT_EQ(PairingInfo("").status, 400);
  EXPECT_EQ(Send("GET", "/sessions/v1/pairing-info", SessionHeaders(session_)).status, 400);
  EXPECT_TRUE(emulator_->RemoveConsole("123456"));
  EXPECT_EQ(PairingInfo("123456").status, 404);
}

TEST_F(PairingTest, ConsolesRegisteredThroughTheAdminRoute) {
  // The route takes an array, and the second entry gives its control address as a single
  // "host:port" string.
  const std::string consoles = R"([{"pairingCode":"111111","pairingUrl":"http://127.0.0.1:8080","titleId":"T1",
      "displayName":"A"},{"pairingCode":"222222","pairingUrl":"http://127.0.0.1:8081","requiresPunchPairing":true,
      "control":"127.0.0.1:7001"}])";
  RawResponse added = Send("POST", "/_admin/consoles", JsonBodyHeaders({}), consoles);
  ASSERT_EQ(added.status, 200) << added.body;
  EXPECT_EQ(ParseBody(added)->GetFieldAsNumber("registered"), 2);
  EXPECT_FALSE(ParseBody(PairingInfo("111111"))->HasField("requiresPunchPairing"));
  EXPECT_TRUE(ParseBody(PairingInfo("222222"))->GetFieldAsBool("requiresPunchPairing"));
  RawResponse listed = Send("GET", "/_admin/consoles", {});
  EXPECT_EQ(ParseBody(listed)->Elements().size(), 2u);
  EXPECT_EQ(ParseBody(listed)->Elements()[1]->GetFieldAsString("control"), "127.0.0.1:7001");

  // The route also has to turn away single objects that break a rule, and text that is not JSON.
  const char* refused[] = {
      R"({"pairingUrl":"http://127.0.0.1:1"})",                         // no code
      R"({"pairingCode":"12ab"})",                                      // not digits
      R"({"pairingCode":"333333","control":"192.168.1.9:7001"})",       // control off loopback
      R"({"pairingCode":"333333","requiresPunchPairing":"yes"})",       // not a bool
      "not json",
  };
  for (const char* body : refused) {
    SCOPED_TRACE(body);
    EXPECT_EQ(Send("POST", "/_admin/consoles", JsonBodyHeaders({}), body).status, 400);
  }
  EXPECT_EQ(Send("DELETE", "/_admin/consoles/111111", {}).status, 200);
  EXPECT_EQ(PairingInfo("111111").status, 404);
  // Deleting the same console again finds nothing and gives 404.
  EXPECT_EQ(Send("DELETE", "/_admin/consoles/111111", {}).status, 404);
}

TEST_F(PairingTest, PunchOrderReachesTheConsoleControlPort) {
  FakeControlPort control("OK connected 127.0.0.1:50123");
  RegisterConsole("123456", true, control.port());
  RawResponse response = Punch(PunchBody("123456", "127.0.0.1", "50123"));
  ASSERT_EQ(response.status, 200) << response.body;
  EXPECT_EQ(ParseBody(response)->GetFieldAsString("status"), "requested");
  // Received returns only after the connection has ended, so this compares everything the emulator
  // sent, including the newline. The recorded line below has none.
  EXPECT_EQ(control.Received(), "PUNCH 127.0.0.1 50123\n");
  ASSERT_EQ(emulator_->Punches().size(), 1u);
  const PunchRecord punch = emulator_->Punches()[0];
  EXPECT_TRUE(punch.delivered);
  EXPECT_EQ(punch.reply, "OK connected 127.0.0.1:50123");
  EXPECT_EQ(punch.line, "PUNCH 127.0.0.1 50123");
}

TEST_F(PairingTest, TheConsoleAnswerDecidesTheStatus) {
  EmulatorOptions options;
  // The silent row waits out this limit, so a short one keeps the test quick.
  options.punchTimeout = std::chrono::milliseconds(200);
  Start(options);
  // Start replaced the emulator that SetUp had opened a session on, so a new session is needed.
  session_ = OpenSession();
  const struct {
    const char* reply;
    // Only an ERR reply turns into 502. A console that takes the line but says nothing still gives
    // 200.
    int status;
  } cases[] = {{"OK connected", 200}, {"ERR not a loopback address: 10.0.0.2", 502}, {"", 200}};  // "": silent
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    FakeControlPort control(c.reply);
    // Each pass has a new fake console on a new port, and registering the same code again must
    // replace the previous entry.
    RegisterConsole("123456", true, control.port());
    RawResponse response = Punch(PunchBody("123456", "127.0.0.1", "5000"));
    EXPECT_EQ(response.status, c.status) << response.body;
    EXPECT_EQ(control.Received(), "PUNCH 127.0.0.1 5000\n");
  }
}

TEST_F(PairingTest, ConnectBackHostReplacesThePhoneAddress) {
  EmulatorOptions options;
  options.connectBackHost = "127.0.0.1";
  Start(options);
  session_ = OpenSession();
  FakeControlPort control;
  RegisterConsole("123456", true, control.port());
  ASSERT_EQ(Punch(PunchBody("123456", "192.168.1.20", "40000")).status, 200);
  EXPECT_EQ(control.Received(), "PUNCH 127.0.0.1 40000\n");
}

TEST_F(PairingTest, PunchRequestBodyIsChecked) {
  // No row gets as far as contacting this port, so Received must not be called here; the
  // destructor stops the waiting thread.
  FakeControlPort control;
  RegisterConsole("123456", true, control.port());
  const struct {
    const char* name;
    // Held as a std::string because PunchBody returns a temporary; a const char* into it would
    // dangle once the table is built.
    std::string body;
    int status;
  } cases[] = {
      {"no body", "", 400},
      {"not JSON", "{\"pairingCode\":", 400},
      {"not an object", "[1,2]", 400},
      {"code is a number", R"({"pairingCode":123456,"mobileIP":"127.0.0.1","mobilePort":5000})", 400},
      {"no address", R"({"pairingCode":"123456","mobilePort":5000})", 400},
      {"address not IPv4", PunchBody("123456", "phone.local", "5000"), 400},
      {"port is text", R"({"pairingCode":"123456","mobileIP":"127.0.0.1","mobilePort":"5000"})", 400},
      {"port 0", PunchBody("123456", "127.0.0.1", "0"), 400},
      {"port too big", PunchBody("123456", "127.0.0.1", "65536"), 400},
      {"port fractional", PunchBody("123456", "127.0.0.1", "5000.5"), 400},
      {"unknown code", PunchBody("999999", "127.0.0.1", "5000"), 404},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Punch(c.body).status, c.status);
  }
  // A refused request leaves no punch record, and that includes the well-formed one with an
  // unknown code.
  EXPECT_TRUE(emulator_->Punches().empty());
}

TEST_F(PairingTest, UnreachableConsoleIsReported) {
  RegisterConsole("123456", true, ClosedPort());
  RawResponse response = Punch(PunchBody("123456", "127.0.0.1", "5000"));
  EXPECT_EQ(response.status, 502);
  // A failed delivery is still recorded, unlike a refused body, with delivered set to false.
  ASSERT_EQ(emulator_->Punches().size(), 1u);
  EXPECT_FALSE(emulator_->Punches()[0].delivered);
  EXPECT_TRUE(lines_.Contains("console control 127.0.0.1:"));

  // Port 0 means that no control port is linked, which is not an error: the answer is 200 with
  // "not-sent", where a refused connection gives 502.
  RegisterConsole("222222", true, 0);
  RawResponse unlinked = Punch(PunchBody("222222", "127.0.0.1", "5000"));
  EXPECT_EQ(unlinked.status, 200);
  EXPECT_EQ(ParseBody(unlinked)->GetFieldAsString("status"), "not-sent");
}

}  // namespace
}  // namespace kx::service_emulator::test
