/*
 * Tests the bool reader and writer on top of PlayerPrefs, where a bool is kept as an integer. The
 * fixture gives each test an empty store in a temporary folder, and raw PlayerPrefs calls show or
 * plant what is really stored. The last test needs no store and checks the list of keys.
 */
#include "app/core/player_prefs_bool.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/core/pref_keys.h"
#include "platform/storage/app_folders.h"
#include "platform/storage/player_prefs.h"
#include "testing/temp_dir.h"

namespace kx {
namespace {

using platform::PlayerPrefs;

class PlayerPrefsBoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The path comes first, so that the instance made after the reset uses the temporary folder.
    platform::AppFolders::SetPersistentDataPath(dir_.path());
    PlayerPrefs::ResetInstance();
  }
  void TearDown() override {
    PlayerPrefs::ResetInstance();
    platform::AppFolders::Reset();
  }
  kx::testing::TempDir dir_;
};

TEST_F(PlayerPrefsBoolTest, DefaultAppliesOnlyWhileTheKeyIsAbsent) {
  EXPECT_TRUE(PlayerPrefsBool::GetBool(PrefKeys::Vibration, true));
  EXPECT_FALSE(PlayerPrefsBool::GetBool(PrefKeys::Vibration));
  PlayerPrefsBool::SetBool(PrefKeys::Vibration, false);
  // The default is the opposite of the stored value, so a reader that ignored the store would
  // fail.
  EXPECT_FALSE(PlayerPrefsBool::GetBool(PrefKeys::Vibration, true));
  PlayerPrefsBool::SetBool(PrefKeys::Vibration, true);
  EXPECT_TRUE(PlayerPrefsBool::GetBool(PrefKeys::Vibration, false));
  EXPECT_TRUE(PlayerPrefsBool::GetBool(PrefKeys::Vibration));
}

TEST_F(PlayerPrefsBoolTest, StoredAsOneAndZeroAndOnlyOneIsTrue) {
  PlayerPrefsBool::SetBool(PrefKeys::MuteSound, true);
  PlayerPrefsBool::SetBool(PrefKeys::InverseAxis, false);
  EXPECT_EQ(PlayerPrefs::Instance().GetInt(PrefKeys::MuteSound, -1), 1);
  // With -1 as the default, a 0 can only have been stored.
  EXPECT_EQ(PlayerPrefs::Instance().GetInt(PrefKeys::InverseAxis, -1), 0);

  PlayerPrefs::Instance().SetString("text", "1");
  EXPECT_FALSE(PlayerPrefsBool::GetBool("text", true));  // present, but not the integer 1
}

// An older build or a hand-edited store may hold any integer: only 1 is true,
// through both readers.
TEST_F(PlayerPrefsBoolTest, AnyStoredIntegerOtherThanOneIsFalse) {
  for (const int stored : {2, -1, 0, 255, 1}) {
    PlayerPrefs::Instance().SetInt("flag", stored);
    EXPECT_EQ(PlayerPrefsBool::GetBool("flag"), stored == 1) << stored;
    EXPECT_EQ(PlayerPrefsBool::GetBool("flag", true), stored == 1) << stored;
  }
}

TEST_F(PlayerPrefsBoolTest, SurvivesARestartOnceSaved) {
  PlayerPrefsBool::SetBool(PrefKeys::MuteSound, true);
  ASSERT_TRUE(PlayerPrefs::Instance().Save());
  // Dropping the instance stands for the restart; the value has to come back from the saved file.
  PlayerPrefs::ResetInstance();
  EXPECT_TRUE(PlayerPrefsBool::GetBool(PrefKeys::MuteSound));
}

TEST(PrefKeysTest, EveryKeyIsDistinct) {
  // Keys are copied into strings and so compared by text; a duplicate would leave the set smaller
  // than the list.
  std::set<std::string> seen(PrefKeys::All.begin(), PrefKeys::All.end());
  EXPECT_EQ(seen.size(), PrefKeys::All.size());
  for (const char* key : PrefKeys::ProfileKeys) EXPECT_EQ(seen.count(key), 1u) << key;
}

}  // namespace
}  // namespace kx
