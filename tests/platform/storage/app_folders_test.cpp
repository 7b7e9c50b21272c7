/*
 * Checks where the app's data and cache folders are placed: under the XDG variables if usable,
 * else under HOME, unless a path was set explicitly. ScopedEnv guards set the variables and
 * restore them in reverse order at the end of each block.
 */
#include "platform/storage/app_folders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace kx::platform {
namespace {

// Sets an environment variable for the test's duration.
class ScopedEnv {
 public:
  // Only the pointer to the name is kept, so it must outlive the guard, as a literal does. The old
  // value is copied, because setenv may invalidate it.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(AppFoldersTest, DefaultsFollowTheXdgFoldersThenHome) {
  ScopedEnv home("HOME", "/home/ann");
  {
    ScopedEnv data("XDG_DATA_HOME", "/data");
    ScopedEnv cache("XDG_CACHE_HOME", "/cache");
    EXPECT_EQ(AppFolders::DefaultPersistentDataPath(), "/data/kinexa-controller");
    EXPECT_EQ(AppFolders::DefaultTemporaryCachePath(), "/cache/kinexa-controller");
  }
  {
    ScopedEnv data("XDG_DATA_HOME", nullptr);
    // A relative path is ignored as if the variable were unset, so the cache falls back to HOME
    // plus .cache.
    ScopedEnv cache("XDG_CACHE_HOME", "relative/is/invalid");
    EXPECT_EQ(AppFolders::DefaultPersistentDataPath(), "/home/ann/.local/share/kinexa-controller");
    EXPECT_EQ(AppFolders::DefaultTemporaryCachePath(), "/home/ann/.cache/kinexa-controller");
  }
}

TEST(AppFoldersTest, SettingsOverrideTheDefaultsUntilReset) {
  AppFolders::SetPersistentDataPath("/tmp/p");
  AppFolders::SetTemporaryCachePath("/tmp/c");
  EXPECT_EQ(AppFolders::PersistentDataPath(), "/tmp/p");
  EXPECT_EQ(AppFolders::TemporaryCachePath(), "/tmp/c");
  // The paths are static; without the reset they would carry over into later tests.
  AppFolders::Reset();
  EXPECT_EQ(AppFolders::PersistentDataPath(), AppFolders::DefaultPersistentDataPath());
  EXPECT_EQ(AppFolders::TemporaryCachePath(), AppFolders::DefaultTemporaryCachePath());
}

}  // namespace
}  // namespace kx::platform
