#include "online/services/tracking_service.h"

#include "online/sdk/crvservices.h"
#include "online/services/service_request.h"
#include "platform/log/log.h"

namespace kx {

Promise<void> TrackingService::SendEvent(const std::string& name, const LightJSON::JSONPtr& json) {
  // The text is taken now: the caller may reuse its document before the
  // session is ready.
  crvservices::CustomEvent event{name, LightJSON::JSON::Stringify(json)};
  return RefreshOnlineSession().Then([event](const GameSession& session) {
    if (!session.CrvservicesFacade) return Promise<void>::Rejected();
    try {
      session.CrvservicesFacade->getEventClient()->pushEvent(event);
    } catch (const crvservices::CrvservicesError& error) {
      log::Error("[TrackingService] SendEvent - online SDK error: " + std::string(error.what()));
      return Promise<void>::Rejected();
    }
    return Promise<void>::Resolved();
  });
}

}  // namespace kx
