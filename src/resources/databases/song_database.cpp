/*
 * Loads the song catalogue once and keeps it as a map from map name to title, artist and cover.
 * Initialize asks the catalogue for its reply, checks that it is an object and passes it to Fill,
 * which builds the entries that FindSong reads. The continuation holds a plain pointer to the
 * database, so the database must outlive a pending query.
 */
#include "resources/databases/song_database.h"

#include <string>
#include <utility>

#include "platform/log/log.h"
#include "resources/databases/online_song_catalogue.h"

namespace kx {
namespace {

using LightJSON::JSON;
using LightJSON::JSONPtr;

std::string StringMember(const JSON& object, std::string_view key) {
  return object.IsObject() ? object.GetFieldAsString(key) : std::string();
}

// The cover of a song's own "assets", or none when it has no assets.
bool OwnCover(const JSON& song, std::string& cover) {
  // The result tells whether "assets" is present, not whether a cover was found: a song whose
  // assets lack a cover keeps an empty one and does not turn to its parent.
  if (!song.IsObject() || !song.HasField("assets")) return false;
  JSONPtr assets = song.GetFieldAsObject("assets");
  cover = assets && assets->IsObject() ? assets->GetFieldAsString("phoneCoverImageUrl") : std::string();
  return true;
}

}  // namespace

SongDatabase& SongDatabase::Instance() {
  static SongDatabase instance(std::make_shared<OnlineSongCatalogue>());
  return instance;
}

SongDatabase::SongDatabase(std::shared_ptr<ISongCatalogue> catalogue) : catalogue_(std::move(catalogue)) {}

Promise<void> SongDatabase::Initialize() {
  if (databaseLoaded) return Promise<void>::Resolved();
  if (!catalogue_) return Promise<void>::Rejected(std::string("The song catalogue is not available"));
  Promise<void> done;
  catalogue_->QuerySongDatabase()
      .Then([this, done](const JSONPtr& reply) {
        if (!reply || !reply->IsObject()) {
          log::Error("Song catalogue reply is not an object");
          done.Reject(std::string("The song catalogue reply is not an object"));
          return;
        }
        // Set before the promise resolves, so a continuation that calls Initialize again does not
        // start another query.
        databaseLoaded = true;
        Fill(*reply);
        done.Resolve();
      })
      .Fail([done](const std::any& error) { done.Reject(error); });
  return done;
}

void SongDatabase::Fill(const JSON& reply) {
  const LightJSON::JSONMap& songs = reply.Children();
  for (const auto& [mapName, value] : songs) {
    static const JSON kNone(LightJSON::ValueType::NULL_);
    const JSON& song = value ? *value : kNone;
    SongEntry entry;
    entry.Title = StringMember(song, "title");
    entry.Artist = StringMember(song, "artist");
    if (!OwnCover(song, entry.CoverImageUrl) && song.IsObject() && song.HasField("parentMapName")) {
      const std::string parentName = song.GetFieldAsString("parentMapName");
      // The parent is looked up in the reply, not in songEntries, so it may come later in the
      // iteration. Only one level is followed: the parent's own parentMapName is not read.
      const LightJSON::JSONPtr* parent = songs.find(parentName);
      if (!parent) {
        log::Error("Missing parent map: " + parentName);
      } else if (*parent && (*parent)->IsObject()) {
        JSONPtr assets = (*parent)->GetFieldAsObject("assets");
        if (assets && assets->IsObject()) entry.CoverImageUrl = assets->GetFieldAsString("phoneCoverImageUrl");
      }
    }
    songEntries[mapName] = std::move(entry);
  }
}

const SongEntry* SongDatabase::FindSong(std::string_view mapName) const {
  auto it = songEntries.find(mapName);
  return it == songEntries.end() ? nullptr : &it->second;
}

}  // namespace kx
