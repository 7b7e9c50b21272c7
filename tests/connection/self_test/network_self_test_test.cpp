// The network self-test's checks against a real discovery round on
// loopback, with the phone's interfaces and the service's answer supplied.
#include "connection/self_test/network_self_test.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "connection/self_test/network_self_test_view.h"
#include "network/discovery/console_discovering_manager.h"
#include "network/discovery/console_discovery_agent_stub.h"
#include "network/discovery/udp_test_socket.h"
#include "platform/engine/engine.h"
#include "platform/engine/headless_driver.h"
#include "platform/log/log.h"

namespace kx {
namespace {

using Check = NetworkSelfTest::Check;
using Verdict = NetworkSelfTest::Verdict;
using kx::testing::UdpTestSocket;

class FixedInterfaces : public INetworkInterfaces {
 public:
  explicit FixedInterfaces(std::vector<UnicastAddress> addresses, bool fails = false)
      : addresses_(std::move(addresses)), fails_(fails) {}
  std::vector<NetworkInterfaceInfo> GetAllNetworkInterfaces() override {
    if (fails_) throw std::runtime_error("no interface list");
    return {NetworkInterfaceInfo{"lo", {{AddressFamily::IPv4, "127.0.0.1", 8}}}, NetworkInterfaceInfo{"wlan0", addresses_}};
  }

 private:
  std::vector<UnicastAddress> addresses_;
  bool fails_;
};

// Only the pairing URL is filled in, because that is where the self-test reads the console's host
// from.
ConsoleServer ConsoleAt(const std::string& url) {
  ConsoleServer console;
  console.PairingUrl = url;
  return console;
}

TEST(NetworkSelfTestSubnet, ComparesByThePrefixOrASlash24) {
  struct Case {
    UnicastAddress phone;
    const char* console;
    bool same;
  };
  const Case cases[] = {
      {{AddressFamily::IPv4, "192.168.1.5", 24}, "192.168.1.200", true},
      {{AddressFamily::IPv4, "192.168.1.5", 24}, "192.168.2.20", false},
      {{AddressFamily::IPv4, "10.1.2.3", 8}, "10.200.0.1", true},
      {{AddressFamily::IPv4, "172.16.4.1", 22}, "172.16.7.9", true},
      {{AddressFamily::IPv4, "172.16.4.1", 22}, "172.16.8.9", false},
      // No mask from the system, or a host route: the usual home network.
      {{AddressFamily::IPv4, "192.168.1.5", -1}, "192.168.1.9", true},
      {{AddressFamily::IPv4, "192.168.1.5", 32}, "192.168.1.9", true},
      {{AddressFamily::IPv4, "192.168.1.5", -1}, "192.168.0.9", false},
      {{AddressFamily::IPv4, "192.168.1.5", 24}, "console.local", false},
      {{AddressFamily::IPv6, "fe80::1", 64}, "192.168.1.9", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NetworkSelfTest::OnSameSubnet(c.phone, c.console), c.same) << c.phone.text << " " << c.console;
  }
}

TEST(NetworkSelfTestSubnet, TakesTheConsolesNumericIpv4Host) {
  // The scheme, the port and a trailing slash are stripped, leaving the bare address. A name, a
  // bracketed IPv6 address or a console without a URL gives no value, since there is nothing to
  // compare with a subnet.
  EXPECT_EQ(NetworkSelfTest::ConsoleIpv4Host(ConsoleAt("http://192.168.1.12:8080")), "192.168.1.12");
  EXPECT_EQ(NetworkSelfTest::ConsoleIpv4Host(ConsoleAt("https://10.0.0.7/")), "10.0.0.7");
  EXPECT_EQ(NetworkSelfTest::ConsoleIpv4Host(ConsoleAt("http://console.local:8080")), std::nullopt);
  EXPECT_EQ(NetworkSelfTest::ConsoleIpv4Host(ConsoleAt("http://[fe80::1]:8080")), std::nullopt);
  EXPECT_EQ(NetworkSelfTest::ConsoleIpv4Host(ConsoleServer{}), std::nullopt);
}

class NetworkSelfTestRun : public ::testing::Test {
 protected:
  // Keeps informational lines out of the output during these runs; TearDown sets the level to Info
  // for the tests that follow.
  void SetUp() override { log::SetStderrLevel(log::Level::Warning); }
  void TearDown() override { log::SetStderrLevel(log::Level::Info); }

  // A discovery manager whose UDP agent asks `consolePort` on loopback.
  ConsoleDiscoveringManager& Discovery(const std::string& destination, uint16_t consolePort) {
    ConsoleDiscoveringManager::Options options;
    options.udp.localAddress = "127.0.0.1";
    options.udp.localPort = kx::testing::FreeUdpPort();
    options.udp.destinationAddress = destination;
    options.udp.destinationPort = consolePort;
    options.udp.queryPeriod = std::chrono::milliseconds(100);
    // At one query every 100 ms, a round of 400 ms has time for several, yet the tests needn't
    // wait long for it to run out.
    options.udp.roundLength = std::chrono::milliseconds(400);
    // The stub takes the place of the platform's own agent, so the UDP agent is the one that talks
    // to the test's socket.
    options.buildPlatformAgent = [] { return std::make_unique<ConsoleDiscoveryAgentStub>(); };
    // Remembered so that a test can play the console and send its answer to the port the agent
    // listens on.
    phonePort_ = options.udp.localPort;
    discovery_ = engine_.CreateElement("ConnectionManager")->AddComponent<ConsoleDiscoveringManager>(std::move(options));
    driver_.Step();
    return *discovery_;
  }

  static NetworkSelfTest::ServiceProbe Answering(bool reached) {
    // The answer is given at once, inside the probe call itself, so a self-test must cope with a
    // result that arrives before the call returns. The lambda copies reached because it outlives
    // this function.
    return [reached](std::function<void(bool, std::string)> done) { done(reached, "test"); };
  }

  // Frames until every check has ended; `each` runs every frame.
  bool Run(NetworkSelfTest& test, const std::function<void()>& each = [] {}) {
    test.Start();
    // The result is false when the limit passes with checks still running, so callers assert on it
    // before reading verdicts. The hook runs before Update in each frame.
    return driver_.RunUntil([&] {
      each();
      test.Update();
      return test.Finished();
    }, 10);
  }

  Engine engine_;
  // The driver is built on the engine, so it has to be declared after it.
  HeadlessDriver driver_{engine_};
  // A plain pointer to a component that lives in engine_; it is null until Discovery() has been
  // called.
  ConsoleDiscoveringManager* discovery_ = nullptr;
  uint16_t phonePort_ = 0;
};

TEST_F(NetworkSelfTestRun, AQueryNobodyAnswersFailsOnlyTheAnswerCheck) {
  UdpTestSocket console;
  NetworkSelfTest::Sources sources;
  sources.interfaces = std::make_shared<FixedInterfaces>(std::vector<UnicastAddress>{{AddressFamily::IPv4, "192.168.1.5", 24}});
  sources.discovery = &Discovery("127.0.0.1", console.port());
  sources.knownConsoles = {ConsoleAt("http://192.168.1.20:8080")};
  sources.probeService = Answering(true);
  NetworkSelfTest test(sources);
  ASSERT_TRUE(Run(test));
  // The query waited in the bound socket while the test ran. Receiving it now shows that a
  // datagram really went out, not just that the check says so.
  EXPECT_TRUE(console.Receive(100)) << "the test's own round asked the network";
  EXPECT_EQ(test.ResultOf(Check::PrivateAddress).verdict, Verdict::Pass);
  EXPECT_EQ(test.ResultOf(Check::PrivateAddress).detail, "192.168.1.5");
  EXPECT_EQ(test.ResultOf(Check::DiscoveryQuery).verdict, Verdict::Pass);
  EXPECT_EQ(test.ResultOf(Check::DiscoveryAnswer).verdict, Verdict::Fail);
  EXPECT_EQ(test.ResultOf(Check::ControllerService).verdict, Verdict::Pass);
  EXPECT_EQ(test.ResultOf(Check::ConsoleSubnet).verdict, Verdict::Pass);
}

TEST_F(NetworkSelfTestRun, AnyAnswerPassesEvenOneThatIsNoConsole) {
  UdpTestSocket console;
  NetworkSelfTest::Sources sources;
  // Public and loopback addresses only: no private address.
  sources.interfaces = std::make_shared<FixedInterfaces>(std::vector<UnicastAddress>{{AddressFamily::IPv4, "8.8.4.4", 24}});
  sources.discovery = &Discovery("127.0.0.1", console.port());
  sources.knownConsoles = {ConsoleAt("http://10.0.0.9:8080")};
  sources.probeService = Answering(false);
  NetworkSelfTest test(sources);
  bool answered = false;
  ASSERT_TRUE(Run(test, [&] {
    // Polls without waiting, so frames keep running. Only one reply is sent, and if sending fails,
    // answered stays false and the next query gets another try.
    if (!answered && console.Receive(0)) answered = console.SendTo("127.0.0.1", phonePort_, "not a console");
  }));
  EXPECT_TRUE(answered);
  EXPECT_EQ(test.ResultOf(Check::PrivateAddress).verdict, Verdict::Fail);
  EXPECT_EQ(test.ResultOf(Check::DiscoveryQuery).verdict, Verdict::Pass);
  // The text sent is no valid console description, yet the check passes: it tests whether anything
  // can get back to the phone, not what it says.
  EXPECT_EQ(test.ResultOf(Check::DiscoveryAnswer).verdict, Verdict::Pass);
  EXPECT_EQ(test.ResultOf(Check::ControllerService).verdict, Verdict::Fail);
  // Known, but the phone has no network it could share with it.
  EXPECT_EQ(test.ResultOf(Check::ConsoleSubnet).verdict, Verdict::Fail);
}

TEST_F(NetworkSelfTestRun, AQueryThatCannotBeSentLeavesTheAnswerCheckOut) {
  NetworkSelfTest::Sources sources;
  // The exception from the interface list must end up as a failed verdict for the address check
  // and must not stop the other checks.
  sources.interfaces = std::make_shared<FixedInterfaces>(std::vector<UnicastAddress>{}, /*fails=*/true);
  // The destination can't be read as an address, so sending fails before the port plays any part.
  sources.discovery = &Discovery("not-an-address", 9);
  NetworkSelfTest test(sources);
  ASSERT_TRUE(Run(test));
  EXPECT_EQ(test.ResultOf(Check::PrivateAddress).verdict, Verdict::Fail);
  EXPECT_EQ(test.ResultOf(Check::DiscoveryQuery).verdict, Verdict::Fail);
  // The agent's own reason is carried into the detail, so the person reading the result learns why
  // nothing was sent.
  EXPECT_NE(test.ResultOf(Check::DiscoveryQuery).detail.find("not an IPv4 address"), std::string::npos)
      << test.ResultOf(Check::DiscoveryQuery).detail;
  // Without a query there could be no answer, so a failure here would mislead. The two checks
  // below are left out for another reason: no service probe and no known console were supplied.
  EXPECT_EQ(test.ResultOf(Check::DiscoveryAnswer).verdict, Verdict::NotApplicable);
  EXPECT_EQ(test.ResultOf(Check::ControllerService).verdict, Verdict::NotApplicable);
  EXPECT_EQ(test.ResultOf(Check::ConsoleSubnet).verdict, Verdict::NotApplicable);
}

TEST_F(NetworkSelfTestRun, ARoundCancelledUnderwayStillEndsTheChecks) {
  UdpTestSocket console;
  NetworkSelfTest::Sources sources;
  sources.discovery = &Discovery("127.0.0.1", console.port());
  sources.interfaces = std::make_shared<FixedInterfaces>(std::vector<UnicastAddress>{});
  NetworkSelfTest test(sources);
  test.Start();
  // This frame lets the round send its query. The query check at the end relies on that having
  // happened before the cancel.
  driver_.Step();
  // The manager is cancelled directly and the self-test isn't told. It must notice by itself
  // during Update, or it would wait for a report that never comes.
  discovery_->Cancel();
  ASSERT_TRUE(driver_.RunUntil([&] {
    test.Update();
    return test.Finished();
  }, 5));
  EXPECT_EQ(test.ResultOf(Check::DiscoveryQuery).verdict, Verdict::Pass);
}

// The page needs a frame only to show a changed result or to notice a round
// that ended without its report; the round itself runs without the page.
TEST_F(NetworkSelfTestRun, ThePageHoldsFramesOnlyForWhatItMustShowOrNotice) {
  // IdleSeconds gives infinity when the page needs no further frame, and 0 when it wants one right
  // away.
  constexpr double kNever = std::numeric_limits<double>::infinity();
  UdpTestSocket console;
  NetworkSelfTest::Sources sources;
  sources.discovery = &Discovery("127.0.0.1", console.port());
  sources.interfaces = std::make_shared<FixedInterfaces>(std::vector<UnicastAddress>{});
  NetworkSelfTestView* view = engine_.CreateElement("SelfTestPage")->AddComponent<NetworkSelfTestView>();
  view->Setup(sources, nullptr);
  EXPECT_FALSE(view->test()->UpdateDue()) << "not started";
  driver_.Step();  // starts the test and shows its first results; the round runs
  EXPECT_FALSE(view->test()->UpdateDue());
  EXPECT_EQ(view->IdleSeconds(), kNever) << "the round runs without the page";

  // Cancelling changes nothing on the page by itself; the next two checks show that the page still
  // asks for a frame because the round is gone.
  discovery_->Cancel();
  EXPECT_TRUE(view->test()->UpdateDue()) << "cancelled, so no report will come";
  EXPECT_EQ(view->IdleSeconds(), 0);
  // A single frame both ends the checks and shows their verdicts, after which the page is idle
  // again.
  driver_.Step();
  EXPECT_TRUE(view->test()->Finished());
  EXPECT_EQ(view->IdleSeconds(), kNever) << "the verdicts are shown";

  // Checking again (the page's button, outside the page's own step) shows
  // the fresh results at the next frame.
  view->Restart();
  EXPECT_EQ(view->IdleSeconds(), 0);
  // This frame shows the restarted results. The new round then runs without the page, so no
  // further frame is requested.
  driver_.Step();
  EXPECT_EQ(view->IdleSeconds(), kNever);
}

TEST(NetworkSelfTestLifetime, AServiceAnswerAfterTheTestIsGoneIsDropped) {
  std::function<void(bool, std::string)> late;
  NetworkSelfTest::Sources sources;
  sources.interfaces = std::make_shared<FixedInterfaces>(std::vector<UnicastAddress>{});
  // Keeps the callback without calling it, like a service that is slow to answer, so the test
  // decides when the answer arrives.
  sources.probeService = [&late](std::function<void(bool, std::string)> done) { late = std::move(done); };
  {
    NetworkSelfTest test(sources);
    test.Start();
    // The check stays open until the callback is called, so the self-test is destroyed while still
    // waiting.
    EXPECT_EQ(test.ResultOf(Check::ControllerService).verdict, Verdict::Running);
  }
  ASSERT_TRUE(late);
  // There is no result left to inspect. The point is that the stored callback can still be called
  // and does nothing to the destroyed self-test.
  late(true, "too late");
}

}  // namespace
}  // namespace kx
