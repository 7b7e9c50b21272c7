// The HTTP client engine: requests run on libcurl's multi interface, driven
// once per frame by a routine on the GlobalRoutineHost that never blocks, so
// every promise settles on the frame thread.
//
// - Verb: Post, Put, Delete as named, anything else GET.
// - Headers in the request's order; with a body, "Content-Type:
//   application/json" after them. Without a body no Content-Type is sent.
// - Overall limit: settings.timeoutSeconds (20 s by default).
// - The default proxy of HttpClientProxy, when one is set.
// - https is verified against the system's trust store (or settings.caFile).
// - Resolves when the exchange finished with a status of 200 to 299 or 304,
//   or with any status when FailFromStatusCode is false. Rejects with
//   HTTPReqStateStatusCode: (Finished, status) for other statuses, (state,
//   -1) when no answer came (Error, Aborted, ConnectionTimedOut, TimedOut).
//   Each rejection logs one error line.
//
// Requests in flight go on when the engine object is destroyed (the routine
// holds what they need) and settle as usual. Frame thread only.
#pragma once

#include <cstddef>
#include <memory>

#include "online/http/http_settings.h"
#include "online/http/i_http_engine.h"

namespace kx {

class HttpEngine_Client : public IHttpEngine {
 public:
  explicit HttpEngine_Client(HttpEngineSettings settings = {});
  ~HttpEngine_Client() override;
  HttpEngine_Client(const HttpEngine_Client&) = delete;
  HttpEngine_Client& operator=(const HttpEngine_Client&) = delete;

  Promise<HttpResponse> Execute(const HttpRequest& request) override;

  // Stops every request in flight; each rejects with (Aborted, -1).
  void AbortAll();
  size_t InFlightCount() const;

  struct Multi;

 private:
  std::shared_ptr<Multi> multi_;
};

}  // namespace kx
