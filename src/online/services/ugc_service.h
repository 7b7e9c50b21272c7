// Actions on user-generated content: ugc/v2/ugcs/<id>/<property> with the
// verb of the action. The id is written into the path percent-encoded, so
// that it always names one item ("a/b" cannot reach another route).
// Frame thread only.
#pragma once

#include <memory>
#include <string>

#include "online/http/http_method.h"
#include "online/http/http_request.h"
#include "online/http/i_http_engine.h"
#include "platform/engine/promise.h"

namespace kx {

class UgcService {
 public:
  explicit UgcService(std::shared_ptr<IHttpEngine> httpEngine) : httpEngine(std::move(httpEngine)) {}

  Promise<HttpResponse> Like(const std::string& ugcId);    // PUT .../like
  Promise<HttpResponse> Unlike(const std::string& ugcId);  // DELETE .../like
  Promise<HttpResponse> Report(const std::string& ugcId);  // POST .../reports
  Promise<HttpResponse> View(const std::string& ugcId);    // POST .../views

  Promise<HttpResponse> ModifyUgcProperty(const std::string& ugcId, HttpMethod verb, const std::string& property);

  std::shared_ptr<IHttpEngine> httpEngine;
};

}  // namespace kx
