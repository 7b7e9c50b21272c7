// An engine that runs REST requests: HttpEngine_Client (the one the online
// engine makes) or HttpEngine_Platform.
#pragma once

#include "online/http/http_request.h"
#include "platform/engine/promise.h"

namespace kx {

class IHttpEngine {
 public:
  virtual ~IHttpEngine() = default;
  // Starts the request and returns at once; never blocks. Call on the frame
  // thread; the promise settles there, in a later frame. What a rejection
  // carries depends on the engine.
  virtual Promise<HttpResponse> Execute(const HttpRequest& request) = 0;
};

}  // namespace kx
