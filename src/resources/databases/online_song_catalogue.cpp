/*
 * Forwards the song query to the online engine's service, or returns an already rejected promise
 * when there is none, so callers handle both failures alike.
 */
#include "resources/databases/online_song_catalogue.h"

#include <memory>
#include <string>

#include "online/engine/online_engine.h"
#include "online/services/song_database_service.h"

namespace kx {

Promise<LightJSON::JSONPtr> OnlineSongCatalogue::QuerySongDatabase() {
  std::shared_ptr<SongDatabaseService> service = OnlineEngine::SongDatabase;
  if (!service) return Promise<LightJSON::JSONPtr>::Rejected(std::string("The online services are not started"));
  return service->QuerySongDatabase();
}

}  // namespace kx
