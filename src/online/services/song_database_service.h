// The song catalogue: GET songdb/v1/songs. Feeds the song database.
// Frame thread only.
#pragma once

#include <memory>

#include "json/json.h"
#include "online/http/i_http_engine.h"
#include "platform/engine/promise.h"

namespace kx {

class SongDatabaseService {
 public:
  explicit SongDatabaseService(std::shared_ptr<IHttpEngine> httpEngine) : httpEngine(std::move(httpEngine)) {}

  // Resolves with the reply object (map name to song).
  Promise<LightJSON::JSONPtr> QuerySongDatabase();

  std::shared_ptr<IHttpEngine> httpEngine;
};

}  // namespace kx
