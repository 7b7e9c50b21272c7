/*
 * Keeps an online session usable in two stages: a guest user with an SDK session, then a
 * controller-service session opened on top of it. Refresh runs RefreshCrvservicesSession and then
 * RefreshRiloSession; each resolves at once when its session is in place, or joins an attempt
 * already under way. Both work on one State that callbacks reach through weak pointers, so a
 * completion arriving after the service is gone rejects. The pairing calls go through
 * RefreshAndAsk, which refreshes before it builds the request.
 */
#include "online/services/session_service.h"

#include <optional>
#include <utility>

#include "online/engine/crvservices_config.h"
#include "online/engine/online_engine.h"
#include "online/http/http_text.h"
#include "online/http/rilo_facade.h"
#include "online/services/online_statistics_hooks.h"
#include "platform/log/log.h"

namespace kx {

namespace crv = crvservices;
using LightJSON::JSON;
using LightJSON::JSONPtr;

// The service holds this by shared pointer and the callbacks only weakly, so an outstanding
// request does not keep it alive.
struct SessionService::State {
  std::string applicationID;
  std::string riloEnvironment;
  std::shared_ptr<IHttpEngine> httpEngine;
  GameSession session;

  // The guest user and SDK session being made, and the controller session
  // being opened, for refreshes that arrive meanwhile. Each is tagged so
  // that only its own completion clears it.
  std::optional<Promise<void>> pendingCrvservices;
  uint64_t pendingCrvservicesTag = 0;
  std::optional<Promise<GameSession>> pendingRilo;
  uint64_t pendingRiloTag = 0;
  // Serves both kinds of attempt and is incremented before use, so the first tag is 1 and the
  // initial 0 never matches a real attempt.
  uint64_t nextTag = 0;
  // Counts the times the controller session was dropped, so that one opened
  // for an SDK session that has been replaced meanwhile is not kept.
  uint64_t generation = 0;
};

namespace {

using State = SessionService::State;
using WeakState = std::weak_ptr<State>;

constexpr char kSpaceGroup[] = "config-environment";

void LogCrvservicesError(const char* method, const crv::CrvservicesError& error) {
  log::Error(std::string("[SessionService] ") + method + " - online SDK error: " + error.what());
}

// Code and description of a finished, failed SDK result.
std::pair<int32_t, std::string> FailureOf(const crv::AsyncResultBase& result) {
  // Reading the error can itself throw; code -1 with the exception's text then takes its place, so
  // the failure callbacks still have something to log.
  try {
    return {result.getError().code, result.getDescription()};
  } catch (const crv::CrvservicesError& error) {
    return {-1, error.what()};
  }
}

// Starts the creation of a guest user and returns a promise that the callbacks settle later;
// copies of `done` share one outcome. Success leaves the new credentials in the record, where
// CreateCrvservicesSession picks them up.
Promise<void> CreateUser(const WeakState& weak) {
  auto state = weak.lock();
  if (!state || !state->session.CrvservicesFacade) return Promise<void>::Rejected();
  std::shared_ptr<crv::AsyncResultMobileUser> result;
  try {
    result = state->session.CrvservicesFacade->getMobileUsersStorageClient()->createUser("Guest");
  } catch (const crv::CrvservicesError& error) {
    LogCrvservicesError("RefreshCrvservicesSession", error);
    return Promise<void>::Rejected();
  }
  Promise<void> done;
  OnlineEngine::ExecuteCrvservicesRequest(
      result,
      [weak, result, done] {
        auto state = weak.lock();
        // Destroy may have dropped the facade while the request was running, and its native
        // library is needed below.
        if (!state || !state->session.CrvservicesFacade) {
          done.Reject();
          return;
        }
        try {
          crv::MobileUserInfo user = result->getResult();
          state->session.UserCredentials = std::make_shared<crv::PlayerCredentialsMobile>(
              state->session.CrvservicesFacade->native(), user.mobileUserId);
          log::Info("[SessionService] RefreshCrvservicesSession - User created " + user.mobileUserId +
                    " IsGuest: " + (user.isGuest ? "True" : "False"));
        } catch (const crv::CrvservicesError& error) {
          LogCrvservicesError("RefreshCrvservicesSession", error);
          done.Reject();
          return;
        }
        done.Resolve();
      },
      [result, done] {
        auto [code, description] = FailureOf(*result);
        log::Error("[SessionService] RefreshCrvservicesSession - Failed to create user " + std::to_string(code) +
                   ": " + description);
        done.Reject();
      });
  return done;
}

// Opens an SDK session with the credentials in the record, so it has to follow a successful
// CreateUser. The promise resolves only after the ticket and ids have been copied into the record.
Promise<void> CreateCrvservicesSession(const WeakState& weak) {
  auto state = weak.lock();
  if (!state || !state->session.CrvservicesFacade) return Promise<void>::Rejected();
  const crv::PopulationData population = {{"environment", SdkEnvironmentName(state->riloEnvironment)},
                                          {"Platform", "android"}};
  std::shared_ptr<crv::AsyncResultEmpty> result;
  try {
    result = state->session.CrvservicesFacade->createSession(state->session.UserCredentials, {}, {kSpaceGroup}, {}, "",
                                                             population);
  } catch (const crv::CrvservicesError& error) {
    LogCrvservicesError("CreateSession", error);
    return Promise<void>::Rejected();
  }
  Promise<void> done;
  OnlineEngine::ExecuteCrvservicesRequest(
      result,
      [weak, done] {
        auto state = weak.lock();
        if (!state || !state->session.CrvservicesFacade) {
          done.Reject();
          return;
        }
        log::Info("[SessionService] RefreshCrvservicesSession - Crvservices session created.");
        try {
          // The finished result carries no value, so the ticket, ids and name are read back
          // through the authentication client.
          auto info = state->session.CrvservicesFacade->getAuthenticationClient()->getSessionInfo();
          GameSession& session = state->session;
          session.CrvTicket = info->getTicket();
          session.AuthorizationHeader = "Crv_v1 " + session.CrvTicket;
          session.SessionId = info->getSessionId();
          session.ProfileId = info->getProfileId();
          session.Name = info->getNameOnPlatform();
        } catch (const crv::CrvservicesError& error) {
          LogCrvservicesError("CreateSession", error);
          done.Reject();
          return;
        }
        // The record already holds the new ticket and ids here, but the controller session is not
        // open yet, so the hook finds RiloFacade null.
        if (OnlineStatisticsHooks::GameLocalization) OnlineStatisticsHooks::GameLocalization();
        done.Resolve();
      },
      [result, done] {
        auto [code, description] = FailureOf(*result);
        log::Error("[SessionService] CreateSession - Fail " + std::to_string(code) + ": " + description);
        done.Reject();
      });
  return done;
}

// Makes sure there is a valid SDK session. A valid one is kept; otherwise a new guest user and
// session are made, and refreshes arriving meanwhile share that one attempt. A failure is not
// remembered, so the next refresh tries again.
Promise<void> RefreshCrvservicesSession(const WeakState& weak) {
  auto state = weak.lock();
  if (!state) return Promise<void>::Rejected();
  if (!state->session.CrvservicesFacade) {
    log::Error("[SessionService] Refresh - the online SDK facade has been released");
    return Promise<void>::Rejected();
  }
  // Has to come before the validity check: until the new session is open the SDK can still report
  // none, and a second caller would start creating another user.
  if (state->pendingCrvservices) return *state->pendingCrvservices;

  bool valid = false;
  try {
    valid = state->session.CrvservicesFacade->getAuthenticationClient()->getSessionInfo()->hasValidSession();
  } catch (const crv::CrvservicesError& error) {
    LogCrvservicesError("RefreshCrvservicesSession", error);
    return Promise<void>::Rejected();
  }
  if (valid) return Promise<void>::Resolved();

  // The controller session belongs to the SDK session just found invalid, so it goes too, along
  // with any opening in progress. Raising the generation disowns that opening: one begun at
  // generation 0 finds 1 on completion and does not store its facade.
  state->session.RiloFacade.reset();
  state->pendingRilo.reset();
  ++state->generation;
  Promise<void> chain = CreateUser(weak).Then([weak] { return CreateCrvservicesSession(weak); });
  const uint64_t tag = ++state->nextTag;
  state->pendingCrvservices = chain;
  state->pendingCrvservicesTag = tag;
  // Attached after the promise is stored, so that even a chain that has already settled gets its
  // entry removed. An entry left behind would hand its old outcome to every later refresh.
  chain.Finally([weak, tag] {
    auto state = weak.lock();
    if (state && state->pendingCrvservicesTag == tag) state->pendingCrvservices.reset();
  });
  return chain;
}

// Relies on RefreshCrvservicesSession having just resolved, and does not check the SDK session
// again. It resolves with a copy of the record.
Promise<GameSession> RefreshRiloSession(const WeakState& weak) {
  auto state = weak.lock();
  if (!state) return Promise<GameSession>::Rejected();
  if (state->session.RiloFacade) return Promise<GameSession>::Resolved(state->session);
  if (state->pendingRilo) return *state->pendingRilo;

  // Read before the request starts, so the completion can tell whether the SDK session was
  // replaced while it waited.
  const uint64_t generation = state->generation;
  Promise<GameSession> opened =
      RiloFacade::CreateSession(state->applicationID, state->session.CrvservicesFacade, state->httpEngine,
                                RiloUrlOverrideFromEnvironment(state->riloEnvironment))
          .Then([weak, generation](const std::shared_ptr<RiloFacade>& facade) {
            auto state = weak.lock();
            if (!state) return Promise<GameSession>::Rejected();
            if (state->generation != generation) {
              // The SDK session it was opened for has been replaced: the
              // caller gets what it asked for, the record keeps none.
              GameSession copy = state->session;
              copy.RiloFacade = facade;
              return Promise<GameSession>::Resolved(std::move(copy));
            }
            // Stored before the hook runs, so that a refresh made from the hook finds the session
            // open.
            state->session.RiloFacade = facade;
            if (OnlineStatisticsHooks::SessionOpened) OnlineStatisticsHooks::SessionOpened();
            return Promise<GameSession>::Resolved(state->session);
          });
  const uint64_t tag = ++state->nextTag;
  state->pendingRilo = opened;
  state->pendingRiloTag = tag;
  opened.Finally([weak, tag] {
    auto state = weak.lock();
    // An older opening may finish after a newer one has started. With tags 1 and 2 for the first
    // SDK attempt and opening, and 3 and 4 for their replacements, the completion of 2 sees 4 and
    // leaves the newer entry in place.
    if (state && state->pendingRiloTag == tag) state->pendingRilo.reset();
  });
  return opened;
}

// Refreshes, then runs the request `build` makes from the open session.
Promise<JSONPtr> RefreshAndAsk(SessionService& service, std::function<HttpRequest(const RiloFacade&)> build) {
  // Taken now and captured, so the later steps do not touch the service object, which may be gone
  // by then.
  std::shared_ptr<IHttpEngine> engine = service.httpEngine();
  return service.Refresh().Then([engine, build = std::move(build)](const GameSession& session) {
    if (!engine || !session.RiloFacade) return Promise<JSONPtr>::Rejected();
    return engine->Execute(build(*session.RiloFacade)).Then([](const HttpResponse& response) { return response.Body; });
  });
}

}  // namespace

// An SDK error while making the facade is logged, not thrown. The service then exists without a
// facade, and since no other place creates one, each Refresh rejects.
SessionService::SessionService(std::shared_ptr<IHttpEngine> httpEngine, std::string riloEnvironment,
                               std::string applicationId)
    : state_(std::make_shared<State>()) {
  state_->applicationID = std::move(applicationId);
  state_->riloEnvironment = std::move(riloEnvironment);
  state_->httpEngine = std::move(httpEngine);
  try {
    state_->session.CrvservicesFacade = std::make_shared<crv::Facade>();
  } catch (const crv::CrvservicesError& error) {
    LogCrvservicesError("SessionService", error);
  }
}

SessionService::~SessionService() = default;

Promise<GameSession> SessionService::Refresh() {
  WeakState weak = state_;
  // The SDK stage goes first because it may drop the controller session, which the second stage
  // then reopens.
  return RefreshCrvservicesSession(weak).Then([weak] { return RefreshRiloSession(weak); });
}

Promise<JSONPtr> SessionService::ResolvePairingCode(const std::string& pairingCode) {
  // The code is copied because the request is built only after the refresh, and escaped because it
  // becomes part of a query string.
  return RefreshAndAsk(*this, [pairingCode](const RiloFacade& facade) {
    HttpRequest request = facade.BuildRequest("sessions", 1, "/pairing-info?code=" + EscapeQueryValue(pairingCode));
    request.Method = HttpMethod::Get;
    return request;
  });
}

Promise<JSONPtr> SessionService::InitiatePunchPairing(const std::string& pairingCode, const std::string& localIp,
                                                      uint16_t localPort) {
  return RefreshAndAsk(*this, [pairingCode, localIp, localPort](const RiloFacade& facade) {
    HttpRequest request = facade.BuildRequest("sessions", 1, "/initiate-punch-pairing");
    request.Method = HttpMethod::Post;
    request.PostData = JSON::Object();
    request.PostData->SetField("pairingCode", pairingCode);
    request.PostData->SetField("mobileIP", localIp);
    // Widening to int loses nothing, as the largest port, 65535, fits.
    request.PostData->SetField("mobilePort", static_cast<int>(localPort));
    return request;
  });
}

// Ends the session for good: nothing restores the facade, so later refreshes reject. A second call
// finds no facade to dispose of and only clears what is already empty.
void SessionService::Destroy() {
  if (state_->session.CrvservicesFacade) {
    try {
      // Copies of the record handed out earlier share this facade, so dropping the reference held
      // here might not release it; Dispose is therefore called explicitly.
      state_->session.CrvservicesFacade->Dispose();
    } catch (const crv::CrvservicesError& error) {
      LogCrvservicesError("Destroy", error);
    }
  }
  state_->session.CrvservicesFacade.reset();
  state_->session.RiloFacade.reset();
  state_->pendingCrvservices.reset();
  state_->pendingRilo.reset();
  // An opening still in flight sees the changed count and does not put its facade back into the
  // emptied record.
  ++state_->generation;
}

// Returned by value, so a later refresh does not change the record the caller holds.
GameSession SessionService::session() const { return state_->session; }
const std::string& SessionService::applicationID() const { return state_->applicationID; }
const std::string& SessionService::riloEnvironment() const { return state_->riloEnvironment; }
const std::shared_ptr<IHttpEngine>& SessionService::httpEngine() const { return state_->httpEngine; }

}  // namespace kx
