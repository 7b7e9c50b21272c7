// The common steps of the content services' requests: refresh the online
// session, build the request with the refreshed record's controller facade,
// run it on the service's engine. A failure anywhere rejects with its error
// value; an absent session service or engine rejects without one.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "json/json.h"
#include "online/http/http_method.h"
#include "online/http/http_request.h"
#include "online/http/i_http_engine.h"
#include "online/services/game_session.h"
#include "platform/engine/promise.h"

namespace kx {

// OnlineEngine::Session->Refresh().
Promise<GameSession> RefreshOnlineSession();

struct ServiceRoute {
  std::string service;
  int32_t version = 1;
  std::string route;
  HttpMethod verb = HttpMethod::Get;
};

// `route` is called with the refreshed record (some routes name its ids).
Promise<HttpResponse> RefreshAndExecute(std::shared_ptr<IHttpEngine> engine,
                                        std::function<ServiceRoute(const GameSession&)> route);

// The same, resolving with the reply's body.
Promise<LightJSON::JSONPtr> RefreshAndQuery(std::shared_ptr<IHttpEngine> engine,
                                            std::function<ServiceRoute(const GameSession&)> route);

}  // namespace kx
