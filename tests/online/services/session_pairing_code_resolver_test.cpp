/*
 * Checks that the resolver turns a pairing code into the pairing info that completes a
 * ConsoleServer, and that its failures reach the caller. The online services must be started
 * before a code can resolve; without them the resolver rejects.
 */
#include "online/services/session_pairing_code_resolver.h"

#include <gtest/gtest.h>

#include "network/console/console_server.h"
#include "online/services/services_test_support.h"

namespace kx {
namespace {

using online_testing::DescribeOutcome;
using online_testing::Watch;

class SessionPairingCodeResolverTest : public online_testing::ServicesTest {};

TEST_F(SessionPairingCodeResolverTest, CompletesAConsoleTypedByItsCode) {
  constexpr char kTitle[] = "01006B58C2200000";
  // The two trailing slashes must be gone from PairingUrl; the second console has none and must
  // come out unchanged.
  Emulator().RegisterConsole({"123456", "https://127.0.0.1:9443//", "CERT", kTitle, "Living room"});
  Emulator().RegisterConsole({"654321", "https://127.0.0.1:9444", "CERT", kTitle, "Bedroom", true});
  StartOnline();
  SessionPairingCodeResolver resolver;
  struct Case {
    const char* code;
    bool punch;
  };
  for (const Case& c : {Case{"123456", false}, Case{"654321", true}}) {
    SCOPED_TRACE(c.code);
    auto outcome = Watch(resolver.ResolvePairingCode(c.code));
    ASSERT_TRUE(Settle(outcome));
    ASSERT_TRUE(outcome->resolved) << DescribeOutcome(*outcome);
    ConsoleServer console = ConsoleServer::BuildFromPairingCode(c.code);
    // A console built from its code alone takes its address, title and punch flag from the reply.
    console.AppendPairingInfo(*outcome->value);
    EXPECT_EQ(console.RequiresPunchPairing, c.punch);
    EXPECT_EQ(console.TitleId, kTitle);
    EXPECT_EQ(console.Platform, ConsoleType::NX);
    EXPECT_EQ(console.PairingUrl, c.punch ? "https://127.0.0.1:9444" : "https://127.0.0.1:9443");
  }

  // This code resolved a moment ago, so the 503 can come from the fault alone.
  Emulator().SetFault("pairing-info", "503");
  auto maintenance = Watch(resolver.ResolvePairingCode("123456"));
  ASSERT_TRUE(Settle(maintenance));
  EXPECT_EQ(maintenance->code(), HTTPReqStateStatusCode(HttpRequestState::Finished, 503));
}

TEST_F(SessionPairingCodeResolverTest, WithoutTheOnlineServicesAResolutionRejectsWithoutAValue) {
  SessionPairingCodeResolver resolver;
  // StartOnline is not called here, and the rejection must be there at once, without a frame.
  auto outcome = Watch(resolver.ResolvePairingCode("123456"));
  EXPECT_TRUE(outcome->rejected);
  EXPECT_FALSE(outcome->error.has_value());
}

}  // namespace
}  // namespace kx
