/*
 * Answers a news request with a promise that is already rejected.
 */
#include "online/services/news_service.h"

namespace kx {

Promise<std::vector<NewsService::NewsData>> NewsService::RequestNews() {
  return Promise<std::vector<NewsData>>::Rejected();
}

}  // namespace kx
