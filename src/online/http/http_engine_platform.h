// The platform engine: each request runs as a blocking libcurl transfer on a
// worker thread of its own; a routine on the GlobalRoutineHost looks once per
// frame whether the answer has arrived and settles the promise on the frame
// thread.
//
// - Logs "[HTTP] Starting " + URL and each header as "[HTTP] name: value"
//   (the session's credentials as "<redacted>").
// - With a body: POST, Content-Type application/json. Without one: GET. The
//   request's Method is not consulted. No keep-alive.
// - Every answer resolves, HTTP error statuses included
//   (FailFromStatusCode is not consulted), one second after it arrived.
//   A transfer that got no answer rejects without an error value.
//
// Destroying the engine stops the transfers still running (they reject)
// and waits for their threads. Execute on the frame thread only.
#pragma once

#include <memory>

#include "online/http/http_settings.h"
#include "online/http/i_http_engine.h"

namespace kx {

class HttpEngine_Platform : public IHttpEngine {
 public:
  static constexpr double kSettleDelaySeconds = 1.0;

  explicit HttpEngine_Platform(HttpEngineSettings settings = {});
  ~HttpEngine_Platform() override;
  HttpEngine_Platform(const HttpEngine_Platform&) = delete;
  HttpEngine_Platform& operator=(const HttpEngine_Platform&) = delete;

  Promise<HttpResponse> Execute(const HttpRequest& request) override;

  struct Job;
  struct Workers;

 private:
  HttpEngineSettings settings_;
  std::shared_ptr<Workers> workers_;
};

}  // namespace kx
