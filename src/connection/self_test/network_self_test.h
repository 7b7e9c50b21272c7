// Why no console was found, asked of the phone's own network: does it have a
// private IPv4 address, can the discovery query be sent, does any answer (a
// console's, or another phone's relay) arrive, does the controller service
// answer, and is a known console on the phone's subnet. Each check ends as
// passed, failed or not applicable; the discovery checks watch one fresh
// round of the running discovery manager, the service check makes one real
// request.
//
// Frame thread only. The test does not own the discovery manager or the
// relay (components of the start scene) and holds them weakly: one that is
// gone by the end of the round counts as no traffic. Answers that arrive
// after the test is destroyed are dropped.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "connection/local_address/network_interfaces.h"
#include "network/console/console_server.h"
#include "network/discovery/console_discovery_agent.h"
#include "platform/engine/event.h"
#include "platform/engine/weak_ref.h"

namespace kx {

class ConsoleDiscoveringManager;
class DiscoveryRelay;

class NetworkSelfTest {
 public:
  enum class Check : int32_t { PrivateAddress = 0, DiscoveryQuery, DiscoveryAnswer, ControllerService, ConsoleSubnet };
  enum class Verdict : int32_t { Running = 0, Pass, Fail, NotApplicable };

  struct Result {
    Check check = Check::PrivateAddress;
    Verdict verdict = Verdict::Running;
    // Facts for the log line (addresses, counts, the error), not shown.
    std::string detail;
  };

  // Calls `done(reached, detail)` once, on the frame thread.
  using ServiceProbe = std::function<void(std::function<void(bool reached, std::string detail)> done)>;

  struct Sources {
    std::shared_ptr<INetworkInterfaces> interfaces;
    ConsoleDiscoveringManager* discovery = nullptr;
    DiscoveryRelay* relay = nullptr;
    // Consoles the app already knows (the last round's, the last session's);
    // the fresh round's are added.
    std::vector<ConsoleServer> knownConsoles;
    // Null: the check is not applicable.
    ServiceProbe probeService;
  };

  explicit NetworkSelfTest(Sources sources);
  ~NetworkSelfTest();
  NetworkSelfTest(const NetworkSelfTest&) = delete;
  NetworkSelfTest& operator=(const NetworkSelfTest&) = delete;

  // Runs the address check at once and starts the discovery round and the
  // service request; once is enough, a second call does nothing.
  void Start();
  // Every frame while shown: a round that ended without a report (cancelled
  // by a new connection flow) still ends the discovery checks.
  void Update();
  // Whether Update would end the discovery checks now. The round ends on the
  // frame thread, so this turns true only in a frame.
  bool UpdateDue() const;

  // One result per check, in Check order.
  const std::vector<Result>& Results() const { return results_; }
  const Result& ResultOf(Check check) const { return results_[static_cast<size_t>(check)]; }
  bool Finished() const;
  // Raised whenever a result changes.
  Event<> OnChanged;

  static const char* CheckName(Check check);
  static const char* VerdictName(Verdict verdict);

  // True when `host` (dotted IPv4) lies in the network of `address`, by its
  // prefix length, or /24 when the system gave none.
  static bool OnSameSubnet(const UnicastAddress& address, const std::string& host);
  // The dotted IPv4 host of a console's pairing URL (or of its source
  // address); none for a name or an IPv6 host.
  static std::optional<std::string> ConsoleIpv4Host(const ConsoleServer& console);

 private:
  void Set(Check check, Verdict verdict, std::string detail);
  void CheckPrivateAddress();
  void StartDiscoveryChecks();
  void FinishDiscoveryChecks(const std::vector<ConsoleServer>& found);
  void CheckConsoleSubnet();

  Sources sources_;
  WeakRef<ConsoleDiscoveringManager> discovery_;
  WeakRef<DiscoveryRelay> relay_;
  std::vector<Result> results_;
  std::vector<UnicastAddress> privateAddresses_;
  bool started_ = false;
  bool waitingForRound_ = false;
  DiscoveryTraffic trafficBefore_;
  uint64_t relayBefore_ = 0;
  Subscription roundSubscription_;
  // Cleared by the destructor, so that a late service answer is dropped.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The service check of the running app: the online session service's
// controller session (opened when needed), then a GET of its base URL with
// the engine's time limit. Any HTTP answer counts as reached.
NetworkSelfTest::ServiceProbe ControllerServiceProbe();

}  // namespace kx
