// The song catalogue as the online services deliver it (the online engine's
// song database service), for the app's SongDatabase.
#pragma once

#include "resources/databases/song_database.h"

namespace kx {

class OnlineSongCatalogue : public ISongCatalogue {
 public:
  // Rejects while the online services are not started.
  Promise<LightJSON::JSONPtr> QuerySongDatabase() override;
};

}  // namespace kx
