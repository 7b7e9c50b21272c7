/*
 * Puts a session refresh in front of each content request. RefreshAndQuery narrows
 * RefreshAndExecute to the reply body, and that one waits on RefreshOnlineSession, so the route
 * callback works with the refreshed record.
 */
#include "online/services/service_request.h"

#include <utility>

#include "online/engine/online_engine.h"
#include "online/services/session_service.h"

namespace kx {

Promise<GameSession> RefreshOnlineSession() {
  return OnlineEngine::UseService(OnlineEngine::Session, "Session", [](SessionService& session) {
    return session.Refresh();
  });
}

Promise<HttpResponse> RefreshAndExecute(std::shared_ptr<IHttpEngine> engine,
                                        std::function<ServiceRoute(const GameSession&)> route) {
  return RefreshOnlineSession().Then(
      [engine = std::move(engine), route = std::move(route)](const GameSession& session) {
        if (!engine || !session.RiloFacade) return Promise<HttpResponse>::Rejected();
        ServiceRoute target = route(session);
        HttpRequest request = session.RiloFacade->BuildRequest(target.service, target.version, target.route);
        // The verb is not among BuildRequest's arguments, so it is set on the finished request.
        request.Method = target.verb;
        return engine->Execute(request);
      });
}

Promise<LightJSON::JSONPtr> RefreshAndQuery(std::shared_ptr<IHttpEngine> engine,
                                            std::function<ServiceRoute(const GameSession&)> route) {
  return RefreshAndExecute(std::move(engine), std::move(route)).Then([](const HttpResponse& response) {
    return response.Body;
  });
}

}  // namespace kx
