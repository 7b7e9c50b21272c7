/*
 * Checks the switches that make the emulator misbehave on a chosen route: a replaced status, a
 * delay, no answer at all, or a dropped connection. Tests set a switch through the admin route or
 * directly with SetFault, then send a request and look at its status, timing or connection state.
 * The last test runs ParseFault on its own, without a server.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "emulator_fixture.h"

namespace kx::service_emulator::test {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// Opens a session and registers a console that needs no punch, so PairingInfo answers 200 while no
// switch is set. Any other outcome comes from the switch under test.
class FaultsTest : public EmulatorTest {
 protected:
  void SetUp() override {
    EmulatorTest::SetUp();
    session_ = OpenSession();
    RegisterConsole("123456", false);
  }
  RawResponse PairingInfo(milliseconds timeout = std::chrono::seconds(5)) {
    return Exchange(port(), MakeRequest("GET", "/sessions/v1/pairing-info?code=123456", SessionHeaders(session_)),
                    timeout);
  }
  RawResponse SetFaults(const std::string& body) {
    return Send("POST", "/_admin/faults", JsonBodyHeaders({}), body);
  }
  std::string session_;
};

// Each row is one of the phone's pairing-error paths.
TEST_F(FaultsTest, StatusFaultsReplaceTheAnswer) {
  // The 304 row expects no body because HTTP does not allow one with that status.
  const struct {
    const char* kind;
    int status;
    bool hasBody;
  } cases[] = {{"400", 400, true}, {"404", 404, true}, {"503", 503, true}, {"500", 500, true}, {"304", 304, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    // The kind is sent as a JSON string even when it is a number, as in {"pairing-info":"503"}; a
    // bare 503 is refused.
    ASSERT_EQ(SetFaults(std::string(R"({"pairing-info":")") + c.kind + "\"}").status, 200);
    RawResponse response = PairingInfo();
    ASSERT_TRUE(response.answered);
    EXPECT_EQ(response.status, c.status);
    EXPECT_EQ(!response.body.empty(), c.hasBody);
    if (c.hasBody) {
      EXPECT_EQ(ParseBody(response)->GetFieldAsString("errorCode"), "InjectedFault");
    }
  }
  ASSERT_EQ(SetFaults(R"({"pairing-info":"none"})").status, 200);
  EXPECT_EQ(PairingInfo().status, 200);
}

TEST_F(FaultsTest, RouteSwitchWinsOverTheSwitchForAll) {
  // With both switches set, the songs route answers its own 404, while pairing-info, which has
  // none, falls back to the 503 of "*".
  ASSERT_TRUE(emulator_->SetFault("*", "503"));
  ASSERT_TRUE(emulator_->SetFault("songs", "404"));
  EXPECT_EQ(PairingInfo().status, 503);
  EXPECT_EQ(Send("GET", "/songdb/v1/songs", SessionHeaders(session_)).status, 404);
  // Admin routes stay usable whatever the switches say.
  EXPECT_EQ(Send("GET", "/_admin/faults", {}).status, 200);
  // Deleting clears the switches, so pairing-info is back at 200 without being set to "none".
  EXPECT_EQ(Send("DELETE", "/_admin/faults", {}).status, 200);
  EXPECT_EQ(PairingInfo().status, 200);
}

TEST_F(FaultsTest, SlowAnswerComesAfterTheDelay) {
  ASSERT_TRUE(emulator_->SetFault("pairing-info", "delay:150"));
  auto start = steady_clock::now();
  RawResponse slow = PairingInfo();
  // Only the lower bound is checked, since a busy machine may answer later than the delay.
  EXPECT_GE(steady_clock::now() - start, milliseconds(150));
  EXPECT_EQ(slow.status, 200);

  // The two parts combine: the error status is held back for the delay as well.
  ASSERT_TRUE(emulator_->SetFault("pairing-info", "delay:100,503"));
  start = steady_clock::now();
  RawResponse slowError = PairingInfo();
  EXPECT_GE(steady_clock::now() - start, milliseconds(100));
  EXPECT_EQ(slowError.status, 503);
}

TEST_F(FaultsTest, NeverAnswersUntilStopped) {
  ASSERT_EQ(SetFaults(R"({"pairing-info":"never"})").status, 200);
  // Uses a connection of its own instead of Exchange, which would close it on return; this one
  // must stay open until the emulator stops.
  RawConnection hung(port());
  ASSERT_TRUE(hung.Send(MakeRequest("GET", "/sessions/v1/pairing-info?code=123456", SessionHeaders(session_))));
  RawResponse nothing = hung.Read(milliseconds(300));
  EXPECT_TRUE(nothing.timedOut);
  // The request is recorded although it gets no answer, and shows status 0. Waiting first avoids
  // reading the list before the record is there.
  ASSERT_TRUE(emulator_->WaitForRequests(2, milliseconds(1000)));
  EXPECT_EQ(emulator_->Requests().back().status, 0);

  // Other requests go on meanwhile, and lifting the switch helps the next one.
  EXPECT_EQ(Send("GET", "/songdb/v1/songs", SessionHeaders(session_)).status, 200);
  ASSERT_EQ(SetFaults(R"({"pairing-info":"none"})").status, 200);
  EXPECT_EQ(PairingInfo().status, 200);
  // Lifting the switch does not release a request already held; that one stays unanswered until
  // Stop closes its connection.
  EXPECT_TRUE(hung.Read(milliseconds(100)).timedOut);

  emulator_->Stop();
  EXPECT_TRUE(hung.WaitClosed(milliseconds(2000)));
}

TEST_F(FaultsTest, CloseDropsTheConnection) {
  ASSERT_TRUE(emulator_->SetFault("pairing-info", "close"));
  RawResponse dropped = PairingInfo();
  EXPECT_TRUE(dropped.closed);
  EXPECT_FALSE(dropped.answered);
}

TEST_F(FaultsTest, BadSwitchesAreRefused) {
  // The rows cover trailing text, a delay without a number, an unknown route, a number in place of
  // a string, and an array in place of an object.
  const char* bodies[] = {R"({"pairing-info":"418x"})", R"({"pairing-info":"delay:"})", R"({"nowhere":"503"})",
                          R"({"pairing-info":503})", R"(["503"])"};
  for (const char* body : bodies) {
    SCOPED_TRACE(body);
    EXPECT_EQ(SetFaults(body).status, 400);
  }
  // Refused switches must leave nothing behind, so the normal answer is still given.
  EXPECT_EQ(PairingInfo().status, 200);
  std::string error;
  EXPECT_FALSE(emulator_->SetFault("pairing-info", "sometimes", &error));
  EXPECT_NE(error.find("sometimes"), std::string::npos);
}

TEST(FaultParse, KindsAndCombinations) {
  // Status 0 means the text sets none. "delay:50,404" gives both a delay of 50 and status 404, and
  // "slow" is read like "delay". The refused rows include 100 and 600, an out-of-range pair, a
  // negative delay and a trailing comma.
  const struct {
    const char* text;
    bool ok;
    int status;
    long delay;
    bool never;
    bool close;
  } cases[] = {
      {"503", true, 503, 0, false, false},        {"304", true, 304, 0, false, false},
      {"delay:250", true, 0, 250, false, false},  {"slow:10", true, 0, 10, false, false},
      {"delay:50,404", true, 404, 50, false, false}, {"never", true, 0, 0, true, false},
      {"close", true, 0, 0, false, true},         {"none", true, 0, 0, false, false},
      {"", false, 0, 0, false, false},                                {"100", false, 0, 0, false, false},
      {"600", false, 0, 0, false, false},                             {"delay:-5", false, 0, 0, false, false},
      {"503,", false, 0, 0, false, false},                            {"slowly", false, 0, 0, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    auto fault = ParseFault(c.text, &error);
    // This has to be fatal, because the lines below read the parsed value.
    ASSERT_EQ(fault.has_value(), c.ok) << error;
    if (!c.ok) continue;
    EXPECT_EQ(fault->status, c.status);
    EXPECT_EQ(fault->delay.count(), c.delay);
    EXPECT_EQ(fault->never, c.never);
    EXPECT_EQ(fault->close, c.close);
  }
}

}  // namespace
}  // namespace kx::service_emulator::test
