// The REST request and response records. A request belongs to its caller
// until it is handed to IHttpEngine::Execute, which copies what it needs and
// never changes it; a response belongs to whoever consumes the promise.
#pragma once

#include <cstdint>
#include <string>

#include "json/json.h"
#include "online/http/http_headers.h"
#include "online/http/http_method.h"

namespace kx {

struct HttpRequest {
  explicit HttpRequest(std::string url) : Url(std::move(url)) {}

  std::string Url;  // absolute, query included
  HttpMethod Method = HttpMethod::Get;
  HttpHeaders Headers;  // sent in insertion order
  LightJSON::JSONPtr PostData;  // body, sent as its compact UTF-8 text; null: none
  // When true, a finished exchange whose status is not a success rejects.
  bool FailFromStatusCode = true;
};

struct HttpResponse {
  int32_t StatusCode = 0;
  HttpHeaders Headers;  // one value per name (the first received)
  LightJSON::JSONPtr Body;  // the answer text parsed; null when there was no text
};

}  // namespace kx
