// The song catalogue: title, artist and cover of every song map, filled once
// from the controller service. A song map without assets of its own (an
// alternate of another map) takes the cover of its parent map.
//
// Threading: frame thread (the catalogue's promise settles there).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "json/json.h"
#include "platform/engine/promise.h"

namespace kx {

struct SongEntry {
  std::string Title;
  std::string Artist;
  std::string CoverImageUrl;
};

// Where the catalogue comes from: the online song database service.
class ISongCatalogue {
 public:
  virtual ~ISongCatalogue() = default;
  // The reply object: its members map a map name to a song object.
  virtual Promise<LightJSON::JSONPtr> QuerySongDatabase() = 0;
};

class SongDatabase {
 public:
  // The app's catalogue, filled from the online services.
  static SongDatabase& Instance();

  explicit SongDatabase(std::shared_ptr<ISongCatalogue> catalogue = nullptr);
  void SetCatalogue(std::shared_ptr<ISongCatalogue> catalogue) { catalogue_ = std::move(catalogue); }

  // Resolves at once when already loaded. Otherwise queries the catalogue;
  // a failure (or no catalogue, or a reply that is not an object) rejects
  // and leaves it unloaded, so a later call tries again.
  Promise<void> Initialize();
  // The entry of `mapName`, or null.
  const SongEntry* FindSong(std::string_view mapName) const;

  std::map<std::string, SongEntry, std::less<>> songEntries;
  bool databaseLoaded = false;

 private:
  void Fill(const LightJSON::JSON& reply);

  std::shared_ptr<ISongCatalogue> catalogue_;
};

}  // namespace kx
