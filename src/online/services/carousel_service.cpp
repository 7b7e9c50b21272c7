/*
 * Sends a page query whose path is captured by value, since the route is built only after the
 * refresh.
 */
#include "online/services/carousel_service.h"

#include "online/services/service_request.h"

namespace kx {

Promise<LightJSON::JSONPtr> CarouselService::QueryCarousel(const std::string& url) {
  return RefreshAndQuery(httpEngine, [url](const GameSession&) {
    return ServiceRoute{"carousel", 2, "/pages" + url, HttpMethod::Post};
  });
}

}  // namespace kx
