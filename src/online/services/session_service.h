// Keeps the phone's online identity alive. The phone never signs a person
// in: the service creates a guest user through the online SDK, opens an SDK
// session for it, then opens a controller-service session (RiloFacade).
// Every online operation starts with Refresh, which makes sure both exist
// and hands back a copy of the record.
//
//   service->Refresh().Then([](const GameSession& s) { ... s.RiloFacade->BuildRequest(...) ... });
//
// - SDK session not valid: the controller session is dropped, a new guest
//   user ("Guest") is created and a new SDK session opened (space group
//   "config-environment"; population "environment" = the environment
//   lower-cased, "Platform" = "android").
// - No controller session: RiloFacade::CreateSession, with the environment
//   as base URL when it is one ("http://..." or "https://...").
// - Refreshes that overlap share the steps in flight: a caller that finds
//   the guest user and SDK session being made waits for them, and one that
//   finds the controller session being opened waits for it. (The statistics
//   event sent when the SDK session opens refreshes too, while the first
//   refresh is still under way.)
// - SDK failures are logged with the SDK's code and description and reject
//   without an error value; controller-service failures reject with the
//   engine's HTTPReqStateStatusCode.
//
// ResolvePairingCode and InitiatePunchPairing refresh first, then ask the
// "sessions" service; they resolve with the reply's body as received.
//
// The service owns the record and the SDK facade; callers get copies that
// share the facade objects. Destroy (at tear-down) releases the SDK facade;
// afterwards every operation rejects without an error value. Work in flight
// when the service object is destroyed rejects the same way.
//
// Frame thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "json/json.h"
#include "online/http/i_http_engine.h"
#include "online/services/game_session.h"
#include "platform/engine/promise.h"

namespace kx {

class SessionService {
 public:
  SessionService(std::shared_ptr<IHttpEngine> httpEngine, std::string riloEnvironment, std::string applicationId);
  ~SessionService();
  SessionService(const SessionService&) = delete;
  SessionService& operator=(const SessionService&) = delete;

  Promise<GameSession> Refresh();
  // GET sessions/v1/pairing-info?code=<code>: the console's pairing
  // information ("pairingUrl", "tlsCertificate", "titleId", "displayName",
  // "requiresPunchPairing").
  Promise<LightJSON::JSONPtr> ResolvePairingCode(const std::string& pairingCode);
  // POST sessions/v1/initiate-punch-pairing {"pairingCode", "mobileIP",
  // "mobilePort"}: asks the console to connect to the phone at
  // localIp:localPort.
  Promise<LightJSON::JSONPtr> InitiatePunchPairing(const std::string& pairingCode, const std::string& localIp,
                                                   uint16_t localPort);
  void Destroy();

  // A copy of the record as it stands.
  GameSession session() const;
  const std::string& applicationID() const;
  const std::string& riloEnvironment() const;
  const std::shared_ptr<IHttpEngine>& httpEngine() const;

  struct State;

 private:
  // Held by the service alone; the steps in flight reach it weakly.
  std::shared_ptr<State> state_;
};

}  // namespace kx
