// News for the news popup. This app has no news feed: RequestNews rejects at
// once, without an error value, and sends nothing.
// Frame thread only.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "online/http/i_http_engine.h"
#include "platform/engine/promise.h"

namespace kx {

class NewsService {
 public:
  struct NewsData {
    std::chrono::system_clock::time_point PublicationDate;
    std::string Title;
    std::string Body;
    std::string MediaUrl;
    // Link kind to URL; the news popup reads "video" and "External".
    std::map<std::string, std::string> Links;
  };

  NewsService(std::shared_ptr<IHttpEngine> httpEngine, std::string applicationId, std::string spaceId)
      : httpEngine(std::move(httpEngine)), applicationId(std::move(applicationId)), spaceId(std::move(spaceId)) {}

  Promise<std::vector<NewsData>> RequestNews();

  std::shared_ptr<IHttpEngine> httpEngine;
  std::string applicationId;  // GUID text
  std::string spaceId;        // GUID text
};

}  // namespace kx
