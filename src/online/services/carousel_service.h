// Carousel pages of the controller service: POST carousel/v2/pages<url>.
// Frame thread only.
#pragma once

#include <memory>
#include <string>

#include "json/json.h"
#include "online/http/i_http_engine.h"
#include "platform/engine/promise.h"

namespace kx {

class CarouselService {
 public:
  explicit CarouselService(std::shared_ptr<IHttpEngine> httpEngine) : httpEngine(std::move(httpEngine)) {}

  // `url` is the page's path ("/home"); resolves with the reply object.
  Promise<LightJSON::JSONPtr> QueryCarousel(const std::string& url);

  std::shared_ptr<IHttpEngine> httpEngine;
};

}  // namespace kx
