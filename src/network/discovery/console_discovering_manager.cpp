/*
 * Gathers the consoles its agents announce into one list and ends the round when two counts have
 * run down: the agents still searching, then the pairing codes still being resolved. Agent events
 * come in through HandleOnConsoleDiscovered and HandleOnCompleted; the last completion starts
 * ResolvePairingCodes, whose promises fill in the entries of _consoles in place.
 * CompleteWhenResolved, called at once and then from Update, watches for the last answer or the
 * time limit and passes on to CompleteDiscovery. The round number ties the promise handlers to
 * their round: Discover, Cancel and a timeout raise it, which makes older answers return early.
 */
#include "network/discovery/console_discovering_manager.h"

#include <algorithm>
#include <any>
#include <cstdio>
#include <exception>
#include <limits>
#include <utility>

#include "network/console/pairing_url.h"
#include "network/discovery/console_discovery_agent_custom_kx.h"
#include "network/discovery/discovery_agent_factory.h"
#include "platform/engine/time.h"
#include "platform/engine/weak_ref.h"
#include "platform/log/log.h"

namespace kx {

namespace {

constexpr const char* kTag = "[ConsoleDiscoveringManager] ";

bool NonEmpty(const std::optional<std::string>& text) { return text && !text->empty(); }

// %g keeps the text short: 20.0 is written as 20 and 2.5 as 2.5, where std::to_string would print
// six decimals.
std::string FormatSeconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", seconds);
  return text;
}

}  // namespace

ConsoleDiscoveringManager::ConsoleDiscoveringManager() : ConsoleDiscoveringManager(Options()) {}

ConsoleDiscoveringManager::ConsoleDiscoveringManager(Options options) : options_(std::move(options)) {}

ConsoleDiscoveringManager::~ConsoleDiscoveringManager() = default;

void ConsoleDiscoveringManager::SetPairingCodeResolver(std::shared_ptr<IPairingCodeResolver> resolver) {
  options_.pairingCodeResolver = std::move(resolver);
}

void ConsoleDiscoveringManager::SetPlayerPairingCodeSource(std::function<std::optional<std::string>()> source) {
  options_.playerPairingCode = std::move(source);
}

void ConsoleDiscoveringManager::Start() { SetUpAgents(); }

void ConsoleDiscoveringManager::SetUpAgents() {
  // Start and an early Discover both come here; without the flag the agents would be built and
  // subscribed twice, and consoles searched for twice.
  if (setUp_) return;
  setUp_ = true;
  log::Info(std::string(kTag) + "Start - Initialization of the console discovery.");
  _consoles.clear();
  _discoveryAgents.push_back(options_.buildUdpAgent
                                 ? options_.buildUdpAgent()
                                 : std::make_unique<ConsoleDiscoveryAgentCustomKX>(options_.udp));
  _discoveryAgents.push_back(options_.buildPlatformAgent ? options_.buildPlatformAgent()
                                                         : DiscoveryAgentFactory::BuildPlatformAgent());
  std::erase(_discoveryAgents, nullptr);
  for (auto& agent : _discoveryAgents) {
    agent->OnConsoleDiscovered.Subscribe(&agentSubscriptions_,
                                         [this](const OnConsoleDiscoveredArgs& args) { HandleOnConsoleDiscovered(args); });
    agent->OnCompleted.Subscribe(&agentSubscriptions_, [this] { HandleOnCompleted(); });
  }
}

void ConsoleDiscoveringManager::OnDestroy() {
  // The handlers hold a bare this, so they are removed first: nothing an agent raises while it is
  // disposed of can reach the manager.
  agentSubscriptions_.Clear();
  for (auto& agent : _discoveryAgents) agent->Dispose();
  _discoveryAgents.clear();
}

void ConsoleDiscoveringManager::Discover(const std::optional<std::string>& pairingCode) {
  SetUpAgents();
  // From here on answers to the previous round's codes fail their round check, so they cannot
  // write into the list that is about to be cleared and refilled.
  ++round_;
  pendingResolutions_.reset();
  _isSearching = true;
  _consoles.clear();
  roundPairingCode_ = pairingCode;
  if (NonEmpty(pairingCode)) {
    // This entry comes first in the list, so when an agent later finds a console with the same
    // code, the found one is dropped as known.
    _consoles.push_back(ConsoleServer::BuildFromPairingCode(*pairingCode));
    log::Info(std::string(kTag) + "Discover - Already have pairing code: " + *pairingCode + ", adding console.");
  }
  // Set before the agents start, because an agent may complete inside its own Discover and
  // HandleOnCompleted ignores completions while the count is 0.
  _searchingAgents = static_cast<int32_t>(_discoveryAgents.size());
  log::Info(std::string(kTag) + "Discover - Launching discovery for each agents " + std::to_string(_searchingAgents) +
            ".");
  for (auto& agent : _discoveryAgents) agent->Discover();
}

DiscoveryTraffic ConsoleDiscoveringManager::Traffic() const {
  DiscoveryTraffic total;
  for (const auto& agent : _discoveryAgents) {
    if (!agent) continue;
    DiscoveryTraffic traffic = agent->Traffic();
    if (!traffic.measured) continue;
    total.measured = true;
    total.queriesSent += traffic.queriesSent;
    total.queryFailures += traffic.queryFailures;
    total.datagramsReceived += traffic.datagramsReceived;
    if (!traffic.lastError.empty()) total.lastError = traffic.lastError;
  }
  return total;
}

void ConsoleDiscoveringManager::Cancel() {
  for (auto& agent : _discoveryAgents) agent->Cancel();
  ++round_;
  pendingResolutions_.reset();
  _isSearching = false;
  _searchingAgents = 0;
}

void ConsoleDiscoveringManager::Update() {
  if (!_isSearching) return;
  for (auto& agent : _discoveryAgents) agent->Update();
  CompleteWhenResolved();
}

double ConsoleDiscoveringManager::IdleSeconds() const {
  double idle = std::numeric_limits<double>::infinity();
  if (!_isSearching) return idle;
  if (pendingResolutions_) {
    // The answers settle on the frame thread, in a frame of their own; the
    // round then ends at the next Update.
    if (*pendingResolutions_ <= 0) return 0;
    // With a start at 100 s, a limit of 20 s and a clock at 105 s, 15 s are left; the frame loop
    // must be awake by then so that CompleteWhenResolved can end the wait.
    const double left =
        resolutionStartedAt_ + options_.pairingResolutionTimeoutSeconds - Time::realtimeSinceStartup();
    if (!(left > 0)) return 0;
    idle = left;
  }
  for (const auto& agent : _discoveryAgents) idle = std::min(idle, agent->IdleSeconds());
  return idle;
}

void ConsoleDiscoveringManager::HandleOnConsoleDiscovered(const OnConsoleDiscoveredArgs& args) {
  if (!_isSearching) return;
  log::Info(std::string(kTag) + "HandleOnConsoleDiscovered - Console discovered " +
            std::to_string(args.consoles.size()) + ".");
  for (const ConsoleServer& console : args.consoles) {
    bool known = false;
    for (const ConsoleServer& existing : _consoles) {
      // Two absent optionals compare equal, so the test for a value comes first; without it, two
      // consoles that both lack a URL would count as the same one.
      if ((console.PairingUrl && existing.PairingUrl == console.PairingUrl) ||
          (console.PairingCode && existing.PairingCode == console.PairingCode)) {
        known = true;
        break;
      }
    }
    if (known) continue;
    _consoles.push_back(console);
    log::Info(std::string(kTag) + "HandleOnConsoleDiscovered - Adding console " + console.DisplayName.value_or("") +
              ".");
  }
}

void ConsoleDiscoveringManager::HandleOnCompleted() {
  // Completions of a cancelled round (or a second one from one agent) do
  // not count.
  if (!_isSearching || _searchingAgents <= 0) return;
  if (--_searchingAgents == 0) ResolvePairingCodes();
}

// A source that is set has the last word: when it returns nothing, the code given to Discover is
// not used instead. It is asked anew at each call, so the answer may change while codes are being
// resolved.
std::optional<std::string> ConsoleDiscoveringManager::PlayerPairingCode() const {
  return options_.playerPairingCode ? options_.playerPairingCode() : roundPairingCode_;
}

void ConsoleDiscoveringManager::ResolvePairingCodes() {
  log::Info(std::string(kTag) + "ResolvePairingCodes - Start");
  connectionError.reset();
  auto pending = std::make_shared<int>(0);
  auto unsettled = std::make_shared<std::vector<std::string>>();
  const uint64_t round = round_;
  WeakRef<ConsoleDiscoveringManager> weak(this);
  int total = 0;
  for (size_t index = 0; index < _consoles.size(); ++index) {
    // Consoles without a code are left as they are; they stay in the report if they came with a
    // URL.
    if (!NonEmpty(_consoles[index].PairingCode)) continue;
    const std::string code = *_consoles[index].PairingCode;
    Promise<LightJSON::JSONPtr> promise = options_.pairingCodeResolver
                                              ? options_.pairingCodeResolver->ResolvePairingCode(code)
                                              : Promise<LightJSON::JSONPtr>::Rejected();
    ++*pending;
    ++total;
    unsettled->push_back(code);
    promise
        .Then([weak, round, index, code](const LightJSON::JSONPtr& answer) {
          ConsoleDiscoveringManager* self = weak.Get();
          if (!self || self->round_ != round) return;
          if (!answer || !answer->IsObject()) {
            self->FailResolution(code, "the pairing answer is not a JSON object");
            return;
          }
          const std::string url = ConsoleServer::WithoutTrailingSlashes(answer->GetFieldAsString("pairingUrl"));
          if (auto problem = PairingUrlProblem(url)) {
            self->FailResolution(code, "unusable pairing URL (" + *problem + ")");
            return;
          }
          // The index still fits: during the wait the list only grows at its end, and whatever
          // clears or shortens it comes with a new round number or after the last answer.
          self->_consoles[index].AppendPairingInfo(answer);
        })
        .Fail([weak, round, code](const std::any& error) {
          ConsoleDiscoveringManager* self = weak.Get();
          if (!self || self->round_ != round) return;
          // The value is empty when there is no resolver; then connectionError stays unset even
          // for the player's own code.
          if (error.has_value() && self->PlayerPairingCode() == code) {
            if (const auto* status = std::any_cast<HTTPReqStateStatusCode>(&error)) self->connectionError = *status;
          }
          log::Error("Failed to get pairing info from RILO for pairing code " + code);
          if (error.type() == typeid(std::exception_ptr)) {
            log::Error(std::string(kTag) + "ResolvePairingCodes - " + DescribePromiseError(error));
          }
        })
        .Finally([pending, unsettled, code] {
          // No round check is needed: the count and the codes belong to the round that made them,
          // so a late answer lowers its own count and not that of a newer round.
          --*pending;
          auto it = std::find(unsettled->begin(), unsettled->end(), code);
          if (it != unsettled->end()) unsettled->erase(it);
        });
    log::Info(std::string(kTag) + "ResolvePairingCodes - Adding promise, total: " + std::to_string(total) + ".");
  }
  // Checked now and then once per frame (Update).
  pendingResolutions_ = std::move(pending);
  unsettledCodes_ = std::move(unsettled);
  resolutionStartedAt_ = Time::realtimeSinceStartup();
  // With no code to resolve the count is 0 and the round ends right here.
  CompleteWhenResolved();
}

void ConsoleDiscoveringManager::FailResolution(const std::string& code, const std::string& why) {
  log::Error("Failed to get pairing info from RILO for pairing code " + code);
  log::Error(std::string(kTag) + "ResolvePairingCodes - Unusable answer for pairing code " + code + ": " + why);
  // The service answered, with nothing a console can be made of.
  if (PlayerPairingCode() == code)
    connectionError = HTTPReqStateStatusCode(HttpRequestState::Finished, 200);
}

void ConsoleDiscoveringManager::CompleteWhenResolved() {
  if (!pendingResolutions_) return;
  if (*pendingResolutions_ > 0) {
    const double limit = options_.pairingResolutionTimeoutSeconds;
    if (Time::realtimeSinceStartup() - resolutionStartedAt_ < limit) return;
    log::Error(std::string(kTag) + "ResolvePairingCodes - Not resolved within " + FormatSeconds(limit) +
               " s; the round ends without them");
    const std::optional<std::string> player = PlayerPairingCode();
    // The timeout is charged to the player only if that very code is still open; the slow codes of
    // other consoles leave connectionError as it was.
    if (player && unsettledCodes_ &&
        std::find(unsettledCodes_->begin(), unsettledCodes_->end(), *player) != unsettledCodes_->end()) {
      connectionError = HTTPReqStateStatusCode(HttpRequestState::TimedOut, -1);
    }
    // Their late answers belong to no round.
    ++round_;
  }
  pendingResolutions_.reset();
  unsettledCodes_.reset();
  CompleteDiscovery();
}

void ConsoleDiscoveringManager::CompleteDiscovery() {
  std::erase_if(_consoles, [](const ConsoleServer& console) { return !NonEmpty(console.PairingUrl); });
  // Cleared before the event, since a handler that calls Discover sets it again and a later reset
  // would stop the new round.
  _isSearching = false;
  if (OnCompleted.handlerCount() == 0) {
    log::Error(std::string(kTag) + "CompleteDiscovery - Failed");
    return;
  }
  log::Info(std::string(kTag) + "CompleteDiscovery - Succeeded");
  // Copies: a handler may start the next round.
  std::vector<ConsoleServer> consoles = _consoles;
  std::optional<HTTPReqStateStatusCode> error = connectionError;
  OnCompleted.Raise(consoles, error);
}

}  // namespace kx
