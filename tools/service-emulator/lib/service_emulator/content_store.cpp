/*
 * Builds the made-up catalogue documents and keeps the overrides that can take their place. The
 * builders are static and touch no shared state: each call makes a new JSON tree from constant
 * rows and the asset base it is given. Overrides live in a map under a mutex and are cloned on the
 * way in and on the way out, so no caller shares a tree with the store. A route asks for the
 * override first and calls the builder only when it gets nullptr.
 */
#include "service_emulator/content_store.h"

#include <algorithm>

namespace kx::service_emulator {

using LightJSON::JSON;
using LightJSON::JSONPtr;

namespace {

// A null parent marks an ordinary song with a cover of its own; otherwise parent holds the mapName
// of another row.
struct SongRow {
  const char* mapName;
  const char* title;
  const char* artist;
  const char* parent;  // alternate versions share the cover of their parent
};

// The order matters: the carousel draws from the first four rows only, so a row inserted among
// them changes its content.
const SongRow kSongs[] = {
    {"SunriseStep", "Sunrise Step", "The Placeholders", nullptr},
    {"NeonOrchard", "Neon Orchard", "Mira Vale", nullptr},
    {"PaperComets", "Paper Comets", "Otto & the Lanterns", nullptr},
    {"BassCanyon", "Bass Canyon", "DJ Kestrel", nullptr},
    {"SunriseStepALT", "Sunrise Step (Extreme)", "The Placeholders", "SunriseStep"},
    {"VelvetTide", "Velvet Tide", "Juna Park", nullptr},
};

}  // namespace

// These strings are the keys that the routes pass to Override, so a renamed entry has to change in
// both places.
const std::vector<std::string>& ContentStore::Names() {
  static const std::vector<std::string> names = {"songs", "items", "profiles", "carousel"};
  return names;
}

bool ContentStore::IsName(const std::string& name) {
  const auto& names = Names();
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Accepts whatever name it is given; IsName is the separate check. Erasing a name that has no
// override does nothing.
void ContentStore::Set(const std::string& name, JSONPtr document) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (document) {
    // Cloning means that changes the caller makes to its document afterwards do not reach the
    // stored one.
    overrides_[name] = JSON::Clone(document);
  } else {
    overrides_.erase(name);
  }
}

// The clone is made while the lock is held, so a concurrent Set cannot replace the document
// halfway through the copy.
JSONPtr ContentStore::Override(const std::string& name) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = overrides_.find(name);
  return it == overrides_.end() ? nullptr : JSON::Clone(it->second);
}

JSONPtr ContentStore::BuiltInSongs(const std::string& assetBase) {
  auto songs = JSON::Object();
  for (const SongRow& row : kSongs) {
    auto song = JSON::Object();
    song->SetField("title", row.title);
    song->SetField("artist", row.artist);
    // An alternate version names its parent and carries no assets: "SunriseStepALT" gets
    // parentMapName "SunriseStep", while "NeonOrchard" gets a cover ending in
    // "assets/covers/NeonOrchard.png".
    if (row.parent) {
      song->SetField("parentMapName", row.parent);
    } else {
      auto assets = JSON::Object();
      assets->SetField("phoneCoverImageUrl", assetBase + "assets/covers/" + row.mapName + ".png");
      song->SetField("assets", assets);
    }
    songs->SetField(row.mapName, song);
  }
  return songs;
}

JSONPtr ContentStore::BuiltInItems(const std::string& assetBase) {
  auto items = JSON::Object();
  // Makes an object keyed by the ids "1" to count, not an array. The kind is also the folder name
  // in the picture address.
  auto group = [&assetBase](const char* kind, int count) {
    auto list = JSON::Object();
    for (int id = 1; id <= count; ++id) {
      auto item = JSON::Object();
      item->SetField("status", id <= 2 ? 3 : 1);            // first ones unlocked, the rest locked
      // The remainder varies the fields over the items: ids 1, 2, 3 get unlockType 1, 2, 0 and
      // kxVersion 2021, 2022, 2020.
      item->SetField("unlockType", id % 3);
      item->SetField("kxVersion", 2020 + (id % 3));
      // The two unlocked items cost nothing; the price then follows the id, so item 3 costs 300
      // and item 6 costs 600.
      item->SetField("glintPrice", id <= 2 ? 0 : 100 * id);
      item->SetField("url", assetBase + "assets/" + kind + "/" + std::to_string(id) + ".png");
      list->SetField(std::to_string(id), item);
    }
    return list;
  };
  items->SetField("avatars", group("avatars", 6));
  items->SetField("skins", group("skins", 4));
  return items;
}

// Any id yields an existing profile, so a lookup of an unknown player cannot be produced here.
JSONPtr ContentStore::BuiltInProfile(const std::string& profileId, const std::string& assetBase) {
  auto profile = JSON::Object();
  profile->SetField("profileId", profileId);
  profile->SetField("isExisting", true);
  // Uses at most four characters of the id: "abcdef" becomes "Guest-abcd" and "ab" becomes
  // "Guest-ab".
  profile->SetField("name", "Guest-" + profileId.substr(0, std::min<size_t>(4, profileId.size())));
  profile->SetField("avatar", 1);
  profile->SetField("skin", 1);
  profile->SetField("country", 9627);
  profile->SetField("image", assetBase + "assets/avatars/1.png");
  profile->SetField("portraitBorderFront", "");
  profile->SetField("portraitBorderBack", "");
  profile->SetField("kxVersion", 2022);
  return profile;
}

JSONPtr ContentStore::BuiltInCarouselPage(const std::string& page, const std::string& assetBase) {
  auto result = JSON::Object();
  result->SetField("page", page);
  auto rows = JSON::Array();
  const char* rowTitles[] = {"Featured", "New songs"};
  int index = 0;
  for (const char* rowTitle : rowTitles) {
    auto row = JSON::Object();
    row->SetField("title", rowTitle);
    auto items = JSON::Array();
    // The index runs on across the rows while i restarts. The first row shows songs 0, 1, 2 and
    // the second 3, 0, 1, because index 4 and 5 wrap around at four. The flag isNew goes to the
    // first item of each row.
    for (int i = 0; i < 3; ++i, ++index) {
      const SongRow& song = kSongs[index % 4];
      auto item = JSON::Object();
      item->SetField("title", song.title);
      item->SetField("imageUrl", assetBase + "assets/covers/" + song.mapName + ".png");
      item->SetField("mapName", song.mapName);
      item->SetField("isNew", i == 0);
      items->Elements().push_back(item);
    }
    row->SetField("items", items);
    rows->Elements().push_back(row);
  }
  result->SetField("rows", rows);
  return result;
}

const std::string& TinyPng() {
  static const unsigned char kBytes[] = {
      0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52,
      0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1F, 0x15, 0xC4,
      0x89, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8, 0xDF, 0xE0, 0xF0,
      0x1F, 0x00, 0x07, 0x00, 0x02, 0xBF, 0x2B, 0xD7, 0xC7, 0xE2, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45,
      0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
  // The length is passed explicitly because the data holds zero bytes, at which a plain C string
  // would end. The string is static, so the returned reference stays valid for later callers.
  static const std::string png(reinterpret_cast<const char*>(kBytes), sizeof(kBytes));
  return png;
}

}  // namespace kx::service_emulator
