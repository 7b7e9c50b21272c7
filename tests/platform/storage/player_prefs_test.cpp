/*
 * Checks the key-value store that keeps ints, floats and strings in a JSON file. A PlayerPrefs
 * object loads its file when built, changes values in memory and writes them only on Save, so the
 * tests imitate a restart by building a second object on the same path. They also cover
 * interrupted and failed saves, and damaged files, which are moved aside instead of overwritten.
 */
#include "platform/storage/player_prefs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "platform/log/log.h"
#include "platform/storage/app_folders.h"
#include "platform/storage/file_io.h"
#include "testing/temp_dir.h"

namespace kx::platform {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes as they are, so saved files can be compared exactly. A file that
// cannot be opened reads as an empty string.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The unnamed stream is closed at the end of the statement, so the text is in the file before the
// caller goes on.
void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Matches by prefix only, since the rest of the name varies.
std::vector<fs::path> CorruptCopies(const fs::path& folder) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().filename().string().starts_with("prefs.json.corrupt-")) found.push_back(entry.path());
  return found;
}

class PlayerPrefsTest : public ::testing::Test {
 protected:
  fs::path File() const { return dir_.path() / PlayerPrefs::kFileName; }

  // A store holding one value of each kind, saved.
  void SaveSample() {
    PlayerPrefs prefs(File());
    prefs.SetInt("SessionNumber", 7);
    prefs.SetFloat("volume", 0.1f);
    prefs.SetString("name", "Ann");
    // A failed ASSERT leaves only this helper; the calling test carries on.
    ASSERT_TRUE(prefs.Save());
  }

  void ExpectSample(const PlayerPrefs& prefs) {
    EXPECT_EQ(prefs.GetInt("SessionNumber"), 7);
    // Compared exactly on purpose: 0.1f must come back as the same float, not a near one.
    EXPECT_EQ(prefs.GetFloat("volume"), 0.1f);
    EXPECT_EQ(prefs.GetString("name"), "Ann");
  }

  kx::testing::TempDir dir_;
};

TEST_F(PlayerPrefsTest, ValuesSurviveARestartWithTheirKinds) {
  {
    PlayerPrefs prefs(File());
    prefs.SetInt("min", INT32_MIN);
    prefs.SetInt("max", INT32_MAX);
    prefs.SetInt("one", 1);
    prefs.SetFloat("third", 1.0f / 3.0f);
    // Below the smallest normal float, about 1.2e-38, where a careless conversion would give 0.
    prefs.SetFloat("tiny", 1e-40f);  // subnormal
    prefs.SetFloat("whole", 2.0f);
    // JSON has no number for NaN or infinity, so these two check that the store has its own way to
    // write them.
    prefs.SetFloat("nan", NAN);
    prefs.SetFloat("-inf", -INFINITY);
    prefs.SetString("text", "quote \" slash \\ line\nend \xC3\xA9 \xE4\xB8\xAD");
    prefs.SetString("number-like", "42");
    prefs.SetString("", "empty key");
    ASSERT_TRUE(prefs.Save());
  }
  PlayerPrefs prefs(File());
  EXPECT_EQ(prefs.GetInt("min"), INT32_MIN);
  EXPECT_EQ(prefs.GetInt("max"), INT32_MAX);
  EXPECT_EQ(prefs.GetInt("one"), 1);
  EXPECT_EQ(prefs.GetFloat("third"), 1.0f / 3.0f);
  EXPECT_EQ(prefs.GetFloat("tiny"), 1e-40f);
  // NaN is not equal to itself, so EXPECT_EQ could not be used.
  EXPECT_TRUE(std::isnan(prefs.GetFloat("nan")));
  EXPECT_EQ(prefs.GetFloat("-inf"), -INFINITY);
  EXPECT_EQ(prefs.GetString("text"), "quote \" slash \\ line\nend \xC3\xA9 \xE4\xB8\xAD");
  EXPECT_EQ(prefs.GetString(""), "empty key");

  // A value read as another kind is absent for that getter.
  EXPECT_EQ(prefs.GetFloat("one", -1.0f), -1.0f);
  EXPECT_EQ(prefs.GetString("one", "none"), "none");
  // 2.0f must stay a float after reloading, even though its value would fit an int.
  EXPECT_EQ(prefs.GetInt("whole", -1), -1);
  EXPECT_EQ(prefs.GetInt("number-like", -1), -1);
  // HasKey looks at the key alone, whatever kind its value has.
  EXPECT_TRUE(prefs.HasKey("whole"));
}

TEST_F(PlayerPrefsTest, ChangesStayInMemoryUntilSaved) {
  SaveSample();
  {
    // Goes out of scope without Save, so the destructor must not write: the number stays 7 and the
    // name stays.
    PlayerPrefs prefs(File());
    prefs.SetInt("SessionNumber", 8);
    prefs.DeleteKey("name");
  }
  PlayerPrefs prefs(File());
  ExpectSample(prefs);
}

TEST_F(PlayerPrefsTest, DeletionsAndReplacementsAreSaved) {
  SaveSample();
  {
    PlayerPrefs prefs(File());
    prefs.DeleteKey("name");
    prefs.DeleteKey("never-there");
    // A key holds one value of one kind, so this replaces the int 7, and GetInt falls back to its
    // default after the reload.
    prefs.SetString("SessionNumber", "now a text");
    ASSERT_TRUE(prefs.Save());
  }
  {
    PlayerPrefs prefs(File());
    EXPECT_FALSE(prefs.HasKey("name"));
    EXPECT_EQ(prefs.GetString("name", "gone"), "gone");
    EXPECT_EQ(prefs.GetInt("SessionNumber", -1), -1);
    EXPECT_EQ(prefs.GetString("SessionNumber"), "now a text");
    prefs.DeleteAll();
    EXPECT_FALSE(prefs.HasKey("volume"));
    ASSERT_TRUE(prefs.Save());
  }
  EXPECT_TRUE(PlayerPrefs(File()).Snapshot().empty());
}

TEST_F(PlayerPrefsTest, MissingFileIsAnEmptyStoreWithoutComplaint) {
  log::LogCapture capture;
  // Neither the file nor its folder exists; this is a normal first start, so nothing may be
  // logged.
  PlayerPrefs prefs(dir_.path() / "not-yet" / PlayerPrefs::kFileName);
  EXPECT_TRUE(prefs.Snapshot().empty());
  EXPECT_TRUE(capture.Lines().empty());
  prefs.SetInt("a", 1);
  EXPECT_TRUE(prefs.Save());  // creates the folder
  EXPECT_EQ(PlayerPrefs(prefs.FilePath()).GetInt("a"), 1);
}

TEST_F(PlayerPrefsTest, SaveCutOffHalfwayLeavesThePreviousSaveReadable) {
  SaveSample();
  const std::string saved = ReadText(File());
  {
    PlayerPrefs prefs(File());
    // The new content is much longer than the saved one, so any write into the real file would
    // show in the comparison below.
    prefs.SetString("name", std::string(4000, 'x'));
    prefs.SetInt("extra", 5);
    log::LogCapture capture;
    // The switch is global, so it is turned off right after the one save that should fail.
    SetAtomicWriteCrashForTesting(true);
    EXPECT_FALSE(prefs.Save());
    SetAtomicWriteCrashForTesting(false);
    EXPECT_TRUE(capture.Contains(File().string()));
  }
  EXPECT_EQ(ReadText(File()), saved);
  ASSERT_TRUE(fs::exists(TemporaryPathFor(File())));  // what the "crash" left

  PlayerPrefs prefs(File());
  ExpectSample(prefs);
  EXPECT_FALSE(prefs.HasKey("extra"));
  // The unfinished temporary file must not make the intact store count as damaged.
  EXPECT_TRUE(CorruptCopies(dir_.path()).empty());
}

TEST_F(PlayerPrefsTest, LeftoverPartialTemporaryFileIsIgnoredAndOverwritten) {
  SaveSample();
  // Holds 99 where the real file has 7, so ExpectSample would fail if this file were ever read.
  WriteText(TemporaryPathFor(File()), "{\"SessionNumber\":{\"int\":99},\"na");
  {
    PlayerPrefs prefs(File());
    ExpectSample(prefs);
    prefs.SetInt("SessionNumber", 8);
    ASSERT_TRUE(prefs.Save());
  }
  EXPECT_FALSE(fs::exists(TemporaryPathFor(File())));
  EXPECT_EQ(PlayerPrefs(File()).GetInt("SessionNumber"), 8);
}

// The label becomes part of the test name, so it must be unique and made of letters, digits or
// underscores.
struct CorruptCase {
  const char* label;
  std::string content;
};

class PlayerPrefsCorruptTest : public PlayerPrefsTest, public ::testing::WithParamInterface<CorruptCase> {};

TEST_P(PlayerPrefsCorruptTest, UnreadableStoreIsMovedAsideAndTheAppStartsEmpty) {
  WriteText(File(), GetParam().content);
  log::LogCapture capture;
  PlayerPrefs prefs(File());

  EXPECT_TRUE(prefs.Snapshot().empty());
  std::vector<log::Line> lines = capture.Lines();
  // One damaged file gives exactly one error, which names both the original path and the copy, so
  // the data can be found again.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, log::Level::Error);
  EXPECT_NE(lines[0].text.find(File().string()), std::string::npos) << lines[0].text;

  EXPECT_FALSE(fs::exists(File()));
  std::vector<fs::path> aside = CorruptCopies(dir_.path());
  ASSERT_EQ(aside.size(), 1u);
  // The file is moved with its bytes unchanged, even when they are not text.
  EXPECT_EQ(ReadText(aside[0]), GetParam().content);
  EXPECT_NE(lines[0].text.find(aside[0].string()), std::string::npos) << lines[0].text;

  // The next save starts a fresh file and leaves the damaged copy alone.
  prefs.SetInt("a", 1);
  ASSERT_TRUE(prefs.Save());
  EXPECT_EQ(PlayerPrefs(File()).GetInt("a"), 1);
  EXPECT_EQ(CorruptCopies(dir_.path()).size(), 1u);
}

// A valid file maps each key to an object with exactly one known kind, and one bad entry rejects
// the whole file. Binary needs the explicit length 10 because its first byte is zero and would end
// the string. 2147483648 is INT32_MAX + 1, and 1e300 is far above the largest float, about 3.4e38.
INSTANTIATE_TEST_SUITE_P(
    Files, PlayerPrefsCorruptTest,
    ::testing::Values(CorruptCase{"Empty", ""}, CorruptCase{"Binary", std::string("\x00\xFF\x12garbage", 10)},
                      CorruptCase{"Truncated", "{\"a\":{\"int\":1},\"b\":{\"str"},
                      CorruptCase{"NotAnObject", "[1,2,3]"},
                      CorruptCase{"BareValue", "{\"a\":1}"},
                      CorruptCase{"UnknownKind", "{\"a\":{\"bool\":true}}"},
                      CorruptCase{"TwoKinds", "{\"a\":{\"int\":1,\"float\":1}}"},
                      CorruptCase{"FractionalInt", "{\"a\":{\"int\":1.5}}"},
                      CorruptCase{"IntOutOfRange", "{\"a\":{\"int\":2147483648}}"},
                      CorruptCase{"FloatOutOfRange", "{\"a\":{\"float\":1e300}}"},
                      CorruptCase{"TextAsInt", "{\"a\":{\"int\":\"1\"}}"},
                      CorruptCase{"DuplicateKey", "{\"a\":{\"int\":1},\"a\":{\"int\":2}}"}),
    [](const ::testing::TestParamInfo<CorruptCase>& info) { return std::string(info.param.label); });

TEST_F(PlayerPrefsTest, FailedSaveIsLoggedAndKeepsTheValuesInMemory) {
  // A plain file in the folder's place makes creating the folder fail for any user, which changed
  // permissions would not do for root.
  WriteText(dir_.path() / "blocker", "a file where the folder should be");
  PlayerPrefs prefs(dir_.path() / "blocker" / PlayerPrefs::kFileName);
  prefs.SetInt("a", 1);
  log::LogCapture capture;
  EXPECT_FALSE(prefs.Save());
  EXPECT_TRUE(capture.Contains("blocker"));
  EXPECT_EQ(prefs.GetInt("a"), 1);
}

TEST_F(PlayerPrefsTest, ProcessStoreLivesInThePersistentDataFolder) {
  AppFolders::SetPersistentDataPath(dir_.path());
  // The path is set first, so that the next Instance call builds its store in the test's folder.
  PlayerPrefs::ResetInstance();
  PlayerPrefs::Instance().SetInt("a", 3);
  ASSERT_TRUE(PlayerPrefs::Instance().Save());
  EXPECT_EQ(PlayerPrefs::Instance().FilePath(), File());

  PlayerPrefs::ResetInstance();  // as at the next start
  EXPECT_EQ(PlayerPrefs::Instance().GetInt("a"), 3);
  // The instance and the folder setting belong to the process; both are put back so that later
  // tests do not use this folder.
  PlayerPrefs::ResetInstance();
  AppFolders::Reset();
}

}  // namespace
}  // namespace kx::platform
