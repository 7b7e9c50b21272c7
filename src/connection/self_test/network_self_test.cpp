/*
 * Runs five network checks and keeps a verdict and a detail text for each. Start reads the phone's
 * private addresses, then starts or joins a discovery round, then probes the controller service.
 * The round's end, noticed through the completion event or through Update, is judged by how far
 * the traffic counters moved, and the consoles found then feed the subnet check. Every verdict
 * passes through Set, which logs it and tells listeners, and the test is finished once no check is
 * still running.
 */
#include "connection/self_test/network_self_test.h"

#include <boost/asio/ip/address_v4.hpp>

#include <exception>

#include "connection/local_address/local_ip_address.h"
#include "network/discovery/console_discovering_manager.h"
#include "network/discovery/discovery_relay.h"
#include "online/engine/online_engine.h"
#include "online/http/http_request_state.h"
#include "online/services/session_service.h"
#include "platform/log/log.h"

namespace kx {

namespace {

constexpr const char* kTag = "[NetworkSelfTest] ";
// Stands in for a network mask that is missing, out of range or a host route.
constexpr int32_t kDefaultPrefix = 24;

std::optional<uint32_t> Ipv4Number(const std::string& text) {
  boost::system::error_code ec;
  // Host names are not resolved: text that is not an IPv4 address gives no value.
  const auto address = boost::asio::ip::make_address_v4(text, ec);
  if (ec) return std::nullopt;
  return address.to_uint();
}

// The host part of "scheme://host[:port][/...]", or the text itself when it
// has no scheme.
std::string HostOf(const std::string& url) {
  std::string rest = url;
  if (size_t scheme = rest.find("://"); scheme != std::string::npos) rest = rest.substr(scheme + 3);
  const size_t end = rest.find_first_of(":/?#");
  return end == std::string::npos ? rest : rest.substr(0, end);
}

}  // namespace

NetworkSelfTest::NetworkSelfTest(Sources sources)
    : sources_(std::move(sources)), discovery_(sources_.discovery), relay_(sources_.relay) {
  // Set uses the check's enum value as an index into results_, so this order must match the values
  // of the enum.
  for (Check check : {Check::PrivateAddress, Check::DiscoveryQuery, Check::DiscoveryAnswer, Check::ControllerService,
                      Check::ConsoleSubnet}) {
    results_.push_back(Result{check, Verdict::Running, {}});
  }
}

// Clears the flag that the service probe's callback tests, so an answer arriving after destruction
// does not touch this object.
NetworkSelfTest::~NetworkSelfTest() { *alive_ = false; }

const char* NetworkSelfTest::CheckName(Check check) {
  switch (check) {
    case Check::PrivateAddress:
      return "PrivateAddress";
    case Check::DiscoveryQuery:
      return "DiscoveryQuery";
    case Check::DiscoveryAnswer:
      return "DiscoveryAnswer";
    case Check::ControllerService:
      return "ControllerService";
    case Check::ConsoleSubnet:
      return "ConsoleSubnet";
  }
  return "";
}

const char* NetworkSelfTest::VerdictName(Verdict verdict) {
  switch (verdict) {
    case Verdict::Running:
      return "Running";
    case Verdict::Pass:
      return "Pass";
    case Verdict::Fail:
      return "Fail";
    case Verdict::NotApplicable:
      return "NotApplicable";
  }
  return "";
}

bool NetworkSelfTest::OnSameSubnet(const UnicastAddress& address, const std::string& host) {
  const std::optional<uint32_t> own = Ipv4Number(address.text);
  const std::optional<uint32_t> other = Ipv4Number(host);
  if (!own || !other || address.family != AddressFamily::IPv4) return false;
  int32_t prefix = address.prefixLength < 0 || address.prefixLength > 32 ? kDefaultPrefix : address.prefixLength;
  // A host route (/32) would put nothing beside the phone; such an address
  // still shares the usual home network with its neighbours.
  if (prefix == 32) prefix = kDefaultPrefix;
  const uint32_t mask = prefix == 0 ? 0u : ~0u << (32 - prefix);
  return (*own & mask) == (*other & mask);
}

// Gives no value for a console without a pairing URL or with a host name in it, since only a
// numeric address can be compared with a subnet.
std::optional<std::string> NetworkSelfTest::ConsoleIpv4Host(const ConsoleServer& console) {
  if (!console.PairingUrl || console.PairingUrl->empty()) return std::nullopt;
  std::string host = HostOf(*console.PairingUrl);
  if (!Ipv4Number(host)) return std::nullopt;
  return host;
}

void NetworkSelfTest::Set(Check check, Verdict verdict, std::string detail) {
  Result& result = results_[static_cast<size_t>(check)];
  result.verdict = verdict;
  result.detail = std::move(detail);
  log::Info(std::string(kTag) + CheckName(check) + ": " + VerdictName(verdict) +
            (result.detail.empty() ? "" : " (" + result.detail + ")"));
  // Raised after the result is stored, so a listener that reads the results or Finished sees the
  // new verdict.
  OnChanged.Raise();
}

bool NetworkSelfTest::Finished() const {
  for (const Result& result : results_) {
    if (result.verdict == Verdict::Running) return false;
  }
  return true;
}

void NetworkSelfTest::Start() {
  // One object runs the test once; later calls do nothing.
  if (started_) return;
  started_ = true;
  log::Info(std::string(kTag) + "Start");
  // Must come before the discovery checks: the subnet check compares against the addresses
  // gathered here, and without a discovery manager it runs immediately inside
  // StartDiscoveryChecks.
  CheckPrivateAddress();
  StartDiscoveryChecks();
  if (!sources_.probeService) {
    Set(Check::ControllerService, Verdict::NotApplicable, "no service configured");
  } else {
    // The probe may answer late, so its callback holds only a weak reference and gives up when the
    // flag is gone or false.
    std::weak_ptr<bool> alive = alive_;
    sources_.probeService([this, alive](bool reached, std::string detail) {
      auto still = alive.lock();
      if (!still || !*still) return;
      Set(Check::ControllerService, reached ? Verdict::Pass : Verdict::Fail, std::move(detail));
    });
  }
}

void NetworkSelfTest::CheckPrivateAddress() {
  if (!sources_.interfaces) sources_.interfaces = std::make_shared<SystemNetworkInterfaces>();
  try {
    std::string listed;
    for (const NetworkInterfaceInfo& networkInterface : sources_.interfaces->GetAllNetworkInterfaces()) {
      for (const UnicastAddress& address : networkInterface.unicastAddresses) {
        if (!LocalIpAddress::IsValidIpAddress(address)) continue;
        privateAddresses_.push_back(address);
        listed += (listed.empty() ? "" : ", ") + address.text;
      }
    }
    if (privateAddresses_.empty()) {
      Set(Check::PrivateAddress, Verdict::Fail, "no private IPv4 address");
    } else {
      Set(Check::PrivateAddress, Verdict::Pass, listed);
    }
  } catch (const std::exception& error) {
    // A failure to list the interfaces becomes a verdict instead of leaving Start, so the
    // remaining checks still run.
    Set(Check::PrivateAddress, Verdict::Fail, std::string("the interfaces could not be read: ") + error.what());
  }
}

void NetworkSelfTest::StartDiscoveryChecks() {
  ConsoleDiscoveringManager* discovery = discovery_.Get();
  if (!discovery) {
    Set(Check::DiscoveryQuery, Verdict::NotApplicable, "no discovery");
    Set(Check::DiscoveryAnswer, Verdict::NotApplicable, "no discovery");
    CheckConsoleSubnet();
    return;
  }
  // The counters are read before any new round begins, so that its queries count in full. When a
  // running round is joined, only its traffic from here on counts.
  trafficBefore_ = discovery->Traffic();
  relayBefore_ = relay_ ? relay_->DatagramsReceived() : 0;
  // The waiting flag and the subscription are in place before Discover is called, so a round that
  // completes during that call is not missed.
  waitingForRound_ = true;
  roundSubscription_ = discovery->OnCompleted.Subscribe(
      [this](const std::vector<ConsoleServer>& consoles, const std::optional<HTTPReqStateStatusCode>&) {
        FinishDiscoveryChecks(consoles);
      });
  // A round already under way (the connection flow's) is watched, not restarted.
  if (!discovery->IsSearching()) discovery->Discover();
}

// True once the awaited round can bring nothing more, because the manager has gone or has stopped
// searching.
bool NetworkSelfTest::UpdateDue() const {
  if (!waitingForRound_) return false;
  const ConsoleDiscoveringManager* discovery = discovery_.Get();
  return !discovery || !discovery->IsSearching();
}

// Ends the wait when the round is over but its completion event did not arrive here. A vanished
// manager counts as a round that found nothing.
void NetworkSelfTest::Update() {
  if (!waitingForRound_) return;
  ConsoleDiscoveringManager* discovery = discovery_.Get();
  if (!discovery) {
    FinishDiscoveryChecks({});
  } else if (!discovery->IsSearching()) {
    FinishDiscoveryChecks(discovery->Consoles());
  }
}

void NetworkSelfTest::FinishDiscoveryChecks(const std::vector<ConsoleServer>& found) {
  // Both the event and Update can lead here; the first call clears the flag and the second
  // returns, so a round is judged once.
  if (!waitingForRound_) return;
  waitingForRound_ = false;
  roundSubscription_.Reset();
  ConsoleDiscoveringManager* discovery = discovery_.Get();
  // If the manager has gone, the starting counters are used again, which makes every difference
  // zero.
  const DiscoveryTraffic after = discovery ? discovery->Traffic() : trafficBefore_;
  const uint64_t relayAfter = relay_ ? relay_->DatagramsReceived() : relayBefore_;
  // The counters are running totals, so only the difference belongs to this test: 12 queries
  // before and 15 after means 3 sent.
  const uint64_t sent = after.queriesSent - trafficBefore_.queriesSent;
  const uint64_t failed = after.queryFailures - trafficBefore_.queryFailures;
  const uint64_t answers = after.datagramsReceived - trafficBefore_.datagramsReceived;
  const uint64_t relayed = relayAfter - relayBefore_;
  const std::string counts = std::to_string(sent) + " sent, " + std::to_string(failed) + " failed";
  // Without traffic figures the query cannot be judged, and finding no console proves nothing, so
  // only a found console counts as an answer.
  if (!after.measured) {
    Set(Check::DiscoveryQuery, Verdict::NotApplicable, "the platform's discovery reports no traffic");
    Set(Check::DiscoveryAnswer, found.empty() ? Verdict::NotApplicable : Verdict::Pass,
        std::to_string(found.size()) + " consoles");
  } else {
    // One query sent is enough to pass, even if others failed; the detail text shows both counts.
    if (sent > 0) {
      Set(Check::DiscoveryQuery, Verdict::Pass, counts);
    } else {
      Set(Check::DiscoveryQuery, Verdict::Fail, counts + (after.lastError.empty() ? "" : ": " + after.lastError));
    }
    const std::string received = std::to_string(answers) + " answers, " + std::to_string(relayed) + " relay datagrams";
    // Any sign of a reply is enough: a direct answer, a relay datagram or a console found. Silence
    // counts as a failure only if a query went out, since otherwise there was nothing to answer.
    if (answers > 0 || relayed > 0 || !found.empty()) {
      Set(Check::DiscoveryAnswer, Verdict::Pass, received);
    } else if (sent == 0) {
      Set(Check::DiscoveryAnswer, Verdict::NotApplicable, "no query was sent");
    } else {
      Set(Check::DiscoveryAnswer, Verdict::Fail, received);
    }
  }
  // Has to precede the subnet check, which reads this list. A console that was already known is
  // then held twice, which at worst repeats its host in the failure text.
  for (const ConsoleServer& console : found) sources_.knownConsoles.push_back(console);
  CheckConsoleSubnet();
}

void NetworkSelfTest::CheckConsoleSubnet() {
  std::vector<std::string> hosts;
  for (const ConsoleServer& console : sources_.knownConsoles) {
    if (auto host = ConsoleIpv4Host(console)) hosts.push_back(*host);
  }
  if (hosts.empty()) {
    Set(Check::ConsoleSubnet, Verdict::NotApplicable, "no console address known");
    return;
  }
  for (const std::string& host : hosts) {
    for (const UnicastAddress& own : privateAddresses_) {
      // The first console beside one of the phone's addresses passes the check, even if other
      // consoles lie outside.
      if (OnSameSubnet(own, host)) {
        Set(Check::ConsoleSubnet, Verdict::Pass, host + " beside " + own.text);
        return;
      }
    }
  }
  std::string listed;
  for (const std::string& host : hosts) listed += (listed.empty() ? "" : ", ") + host;
  Set(Check::ConsoleSubnet, Verdict::Fail, listed + " outside the phone's networks");
}

// Refreshes the session, then sends a request to its base address. Failure to get a session, a
// session without an HTTP engine and a request that got no response all report the service as not
// reached, each with its own detail.
NetworkSelfTest::ServiceProbe ControllerServiceProbe() {
  return [](std::function<void(bool, std::string)> done) {
    auto describe = [](const std::any& error) -> std::pair<bool, std::string> {
      // The pointer form of any_cast gives null for another error type instead of throwing, which
      // leads to the general text below.
      if (const auto* status = std::any_cast<HTTPReqStateStatusCode>(&error)) {
        // An HTTP status, whatever it is, came from the service.
        const bool answered = status->state() == HttpRequestState::Finished;
        return {answered, std::string(HttpRequestStateName(status->state())) + " " + std::to_string(status->statusCode)};
      }
      return {false, "the online session could not be opened"};
    };
    OnlineEngine::UseService(OnlineEngine::Session, "SessionService", [&](SessionService& service) {
      return service.Refresh();
    })
        .Then([done, describe](const GameSession& session) {
          if (!session.RiloFacade || !session.RiloFacade->httpEngine) {
            done(false, "no controller session");
            return;
          }
          HttpRequest request(session.RiloFacade->baseUrl);
          // Keeps an error status from failing the request, so a 404 still counts as the service
          // having answered.
          request.FailFromStatusCode = false;
          // Copied because the callbacks can run after the local request has gone.
          const std::string url = request.Url;
          session.RiloFacade->httpEngine->Execute(request)
              .Then([done, url](const HttpResponse& response) {
                done(true, url + " answered " + std::to_string(response.StatusCode));
              })
              .Fail([done, describe, url](const std::any& error) {
                auto [reached, detail] = describe(error);
                done(reached, url + ": " + detail);
              });
        })
        .Fail([done, describe](const std::any& error) {
          auto [reached, detail] = describe(error);
          done(reached, detail);
        });
  };
}

}  // namespace kx
