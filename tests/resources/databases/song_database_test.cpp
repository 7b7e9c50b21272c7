/*
 * Feeds the song database from a fixture catalogue whose promises are already settled, so each
 * test can check the outcome right after Initialize without running any frames. The tests cover
 * how a song finds its cover, when the catalogue is queried again, and which replies reject. Songs
 * are looked up by their key in the catalogue, not by their title.
 */
#include "resources/databases/song_database.h"

#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <string>

#include "platform/log/log.h"

namespace kx {
namespace {

using LightJSON::JSON;
using LightJSON::JSONPtr;

// Answers with a fixed reply, or fails, and counts the queries.
class FixtureCatalogue : public ISongCatalogue {
 public:
  // Counted before the failure check, so failed queries show up in `queries` too. `reply` and
  // `fail` are read on each call, which lets a test change the answer between two calls.
  Promise<JSONPtr> QuerySongDatabase() override {
    ++queries;
    if (fail) return Promise<JSONPtr>::Rejected(std::string("HTTP 503"));
    return Promise<JSONPtr>::Resolved(JSON::Parse(reply));
  }
  std::string reply;
  bool fail = false;
  int queries = 0;
};

// Each entry stands for one way to a cover: Starlight has its own, StarlightALT takes its
// parent's, Orphan names a parent that does not exist, NoAssetsParent has a parent without assets,
// and Own has an assets object with nothing in it.
constexpr const char* kCatalogue = R"json({
  "Starlight": {"title": "Starlight", "artist": "The Comets",
                "assets": {"phoneCoverImageUrl": "https://cdn.example/starlight.jpg", "banner": "x"}},
  "StarlightALT": {"title": "Starlight (Extreme)", "artist": "The Comets", "parentMapName": "Starlight"},
  "Orphan": {"title": "Orphan", "artist": "Nobody", "parentMapName": "Gone"},
  "NoAssetsParent": {"title": "Bare", "parentMapName": "Bare"},
  "Bare": {"title": "Bare original"},
  "Own": {"title": "Own", "assets": {}, "parentMapName": "Starlight"}
})json";

TEST(SongDatabase, EntriesTakeTheirOwnCoverOrTheirParentsAndLogAMissingParent) {
  // Shared with the database, so a test can still set the reply and read the query count after
  // handing it over.
  auto catalogue = std::make_shared<FixtureCatalogue>();
  catalogue->reply = kCatalogue;
  SongDatabase db(catalogue);
  log::LogCapture capture;
  bool resolved = false;
  db.Initialize().Then([&] { resolved = true; });
  ASSERT_TRUE(resolved);
  EXPECT_TRUE(db.databaseLoaded);
  EXPECT_EQ(db.songEntries.size(), 6u);

  struct Case {
    const char* map;
    const char* title;
    const char* artist;
    const char* cover;
  } cases[] = {
      {"Starlight", "Starlight", "The Comets", "https://cdn.example/starlight.jpg"},
      {"StarlightALT", "Starlight (Extreme)", "The Comets", "https://cdn.example/starlight.jpg"},
      {"Orphan", "Orphan", "Nobody", ""},
      {"NoAssetsParent", "Bare", "", ""},
      {"Own", "Own", "", ""},  // its own (empty) assets win over the parent
  };
  // Missing fields read as empty strings: Bare has no artist, and a parent lends only its cover,
  // not its artist.
  for (const Case& c : cases) {
    const SongEntry* song = db.FindSong(c.map);
    ASSERT_NE(song, nullptr) << c.map;
    EXPECT_EQ(song->Title, c.title) << c.map;
    EXPECT_EQ(song->Artist, c.artist) << c.map;
    EXPECT_EQ(song->CoverImageUrl, c.cover) << c.map;
  }
  EXPECT_TRUE(capture.Has(log::Level::Error, "Missing parent map: Gone"));
  // Only Orphan is logged. The parent of NoAssetsParent exists and merely has no cover to give,
  // which is not an error.
  EXPECT_EQ(capture.Count("Missing parent map"), 1u);
  EXPECT_EQ(db.FindSong("Unknown"), nullptr);
}

TEST(SongDatabase, ALoadedCatalogueIsNotQueriedAgain) {
  auto catalogue = std::make_shared<FixtureCatalogue>();
  catalogue->reply = kCatalogue;
  SongDatabase db(catalogue);
  db.Initialize();
  bool resolved = false;
  // Resolves from what is already loaded; the query count below stays at 1.
  db.Initialize().Then([&] { resolved = true; });
  EXPECT_TRUE(resolved);
  EXPECT_EQ(catalogue->queries, 1);
}

TEST(SongDatabase, AFailureRejectsAndALaterCallTriesAgain) {
  auto catalogue = std::make_shared<FixtureCatalogue>();
  catalogue->fail = true;
  SongDatabase db(catalogue);
  std::string error;
  db.Initialize().Fail([&](const std::any& e) { error = DescribePromiseError(e); });
  EXPECT_EQ(error, "HTTP 503");
  EXPECT_FALSE(db.databaseLoaded);

  // The same database is used again with a working catalogue. A failed attempt leaves
  // databaseLoaded false, so this call queries a second time instead of repeating the old error.
  catalogue->fail = false;
  catalogue->reply = kCatalogue;
  bool resolved = false;
  db.Initialize().Then([&] { resolved = true; });
  EXPECT_TRUE(resolved);
  EXPECT_EQ(catalogue->queries, 2);
  EXPECT_NE(db.FindSong("Starlight"), nullptr);
}

TEST(SongDatabase, AReplyThatIsNotAnObjectRejects) {
  // Two replies are valid JSON of the wrong kind, an array and a string; the third does not parse
  // at all. All of them must reject and leave the database unloaded.
  for (const char* reply : {"[1,2]", "\"songs\"", "not json"}) {
    auto catalogue = std::make_shared<FixtureCatalogue>();
    catalogue->reply = reply;
    SongDatabase db(catalogue);
    bool rejected = false;
    db.Initialize().Fail([&](const std::any&) { rejected = true; });
    EXPECT_TRUE(rejected) << reply;
    EXPECT_FALSE(db.databaseLoaded) << reply;
  }
}

TEST(SongDatabase, SongsThatAreNotObjectsGiveEmptyEntries) {
  auto catalogue = std::make_shared<FixtureCatalogue>();
  // A song that is a number or null still gets an entry that can be found, and assets that are a
  // string count as having no cover. One odd song therefore does not fail the whole catalogue.
  catalogue->reply = R"({"A": 3, "B": null, "C": {"title": 7, "assets": "none"}})";
  SongDatabase db(catalogue);
  db.Initialize();
  ASSERT_TRUE(db.databaseLoaded);
  ASSERT_NE(db.FindSong("A"), nullptr);
  EXPECT_EQ(db.FindSong("A")->Title, "");
  EXPECT_NE(db.FindSong("B"), nullptr);
  EXPECT_EQ(db.FindSong("C")->CoverImageUrl, "");
}

TEST(SongDatabase, TheAppsCatalogueWaitsForTheOnlineServices) {
  bool rejected = false;
  // Instance() is shared by the whole process, so this test only reads from it and gives it no
  // catalogue that later tests would see.
  SongDatabase::Instance().Initialize().Fail([&](const std::any&) { rejected = true; });
  EXPECT_TRUE(rejected);
  EXPECT_FALSE(SongDatabase::Instance().databaseLoaded);
}

TEST(SongDatabase, WithoutACatalogueItRejects) {
  // Built without a catalogue, the database must report that through the promise rather than call
  // through a null pointer.
  SongDatabase db;
  bool rejected = false;
  db.Initialize().Fail([&](const std::any&) { rejected = true; });
  EXPECT_TRUE(rejected);
}

}  // namespace
}  // namespace kx
