/*
 * Fetches the song catalogue through RefreshAndQuery, with one fixed route that takes nothing from
 * the session.
 */
#include "online/services/song_database_service.h"

#include "online/services/service_request.h"

namespace kx {

Promise<LightJSON::JSONPtr> SongDatabaseService::QuerySongDatabase() {
  return RefreshAndQuery(httpEngine, [](const GameSession&) {
    return ServiceRoute{"songdb", 1, "/songs", HttpMethod::Get};
  });
}

}  // namespace kx
