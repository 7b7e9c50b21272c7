/*
 * Sends one action on a piece of content as a request. Each named action picks a verb and a last
 * path segment; ModifyUgcProperty builds the route and hands it to RefreshAndExecute.
 */
#include "online/services/ugc_service.h"

#include "online/http/http_text.h"
#include "online/services/service_request.h"

namespace kx {

Promise<HttpResponse> UgcService::Like(const std::string& ugcId) {
  return ModifyUgcProperty(ugcId, HttpMethod::Put, "like");
}

Promise<HttpResponse> UgcService::Unlike(const std::string& ugcId) {
  return ModifyUgcProperty(ugcId, HttpMethod::Delete, "like");
}

Promise<HttpResponse> UgcService::Report(const std::string& ugcId) {
  return ModifyUgcProperty(ugcId, HttpMethod::Post, "reports");
}

Promise<HttpResponse> UgcService::View(const std::string& ugcId) {
  return ModifyUgcProperty(ugcId, HttpMethod::Post, "views");
}

Promise<HttpResponse> UgcService::ModifyUgcProperty(const std::string& ugcId, HttpMethod verb,
                                                    const std::string& property) {
  std::string route = "/ugcs/" + EscapeQueryValue(ugcId) + "/" + property;
  // The route is captured by value because the session refresh may finish after this method has
  // returned.
  return RefreshAndExecute(httpEngine, [route, verb](const GameSession&) {
    return ServiceRoute{"ugc", 2, route, verb};
  });
}

}  // namespace kx
