/*
 * Runs the cache cleaner over real files in a temporary folder and checks what is left on disk.
 * The helpers write a file and then push back its access time; the tests pass the cleaner the same
 * `now` they aged the files with, so ages near the limit come out exact. The first tests call
 * `CleanCacheFolder` directly, the last two let a `Manager` run it on a thread of its own. Those
 * two must set the app's cache path before the manager is made, and reset it afterwards, because
 * that path is shared by the whole process.
 */
#include "resources/loading/cache_folder_cleaner.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/headless_driver.h"
#include "platform/log/log.h"
#include "platform/storage/app_folders.h"
#include "testing/counting_waker.h"
#include "resources/loading/fake_loading.h"
#include "resources/loading/manager.h"
#include "testing/temp_dir.h"

namespace kx::ResourceLoading {
namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::system_clock;

// Writing sets the access time to the present, so a file has to be aged after this call, not
// before.
void WriteFile(const fs::path& path) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << "cached bytes";
}

// Sets the last access of `path` to `days` ago (its modification time is
// left alone: only the access counts).
void LastReadDaysAgo(const fs::path& path, double days, Clock::time_point now) {
  // The day count is a double so that a case can sit just inside the limit: 119.9 days is 2 hours
  // 24 minutes short of 120.
  const auto when = now - std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::ratio<86400>>(days));
  const auto since = when.time_since_epoch();
  timespec times[2];
  times[0].tv_sec = std::chrono::duration_cast<std::chrono::seconds>(since).count();
  // `tv_nsec` may only hold the part below one second, hence the remainder; the whole seconds are
  // already in `tv_sec`.
  times[0].tv_nsec = std::chrono::duration_cast<std::chrono::nanoseconds>(since % std::chrono::seconds(1)).count();
  times[1].tv_sec = 0;
  // With UTIME_OMIT the call ignores `tv_sec` and keeps the modification time.
  times[1].tv_nsec = UTIME_OMIT;
  // NOFOLLOW ages a link itself and not what it points to, which the link test relies on. The
  // assertion ends only this helper; the calling test runs on.
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// Pins the limit from both sides: 119.9 days is kept, exactly 120 is deleted.
TEST(CacheFolderCleaner, DeletesFilesUnreadForOneHundredTwentyDaysAndTheFoldersLeftEmpty) {
  ::kx::testing::TempDir dir;
  const fs::path cache = dir.path() / "cache";
  const auto now = Clock::now();
  struct Case {
    const char* file;
    double daysAgo;
    bool kept;
  } cases[] = {
      {"Other/recent.png", 0, true},
      {"Other/almost.png", 119.9, true},
      {"Other/old.png", 120, false},
      {"Other/ancient.png", 900, false},
      {"KX2024/old.jpg", 121, false},  // its folder goes too
      {"top.png", 120.5, false},
      {"top_new.png", 1, true},
      {"deep/a/b/c.png", 130, false},  // the whole chain goes
      {"deep/keep/d.png", 10, true},
  };
  for (const Case& c : cases) WriteFile(cache / c.file);
  // These folders were made a moment ago and still have to go: for a folder emptiness decides, not
  // age.
  fs::create_directories(cache / "empty" / "nested");
  for (const Case& c : cases) LastReadDaysAgo(cache / c.file, c.daysAgo, now);

  // False, as some files stay; the next test shows true, when nothing is left.
  EXPECT_FALSE(CleanCacheFolder(cache, now));

  for (const Case& c : cases) EXPECT_EQ(fs::exists(cache / c.file), c.kept) << c.file;
  EXPECT_FALSE(fs::exists(cache / "KX2024"));
  EXPECT_FALSE(fs::exists(cache / "deep" / "a"));
  EXPECT_TRUE(fs::exists(cache / "deep" / "keep"));
  EXPECT_FALSE(fs::exists(cache / "empty"));
}

TEST(CacheFolderCleaner, TheCacheFolderItselfStaysWhenEverythingGoes) {
  ::kx::testing::TempDir dir;
  const fs::path cache = dir.path() / "cache";
  const auto now = Clock::now();
  WriteFile(cache / "Other" / "x.png");
  LastReadDaysAgo(cache / "Other" / "x.png", 200, now);
  EXPECT_TRUE(CleanCacheFolder(cache, now));
  EXPECT_TRUE(fs::is_directory(cache));
  EXPECT_TRUE(fs::is_empty(cache));
}

TEST(CacheFolderCleaner, LinksAreNotFollowed) {
  ::kx::testing::TempDir dir;
  const fs::path cache = dir.path() / "cache";
  const fs::path outside = dir.path() / "outside";
  const auto now = Clock::now();
  // Old enough to be deleted, so it survives only if the cleaner does not go through the link.
  WriteFile(outside / "precious.txt");
  LastReadDaysAgo(outside / "precious.txt", 500, now);
  fs::create_directories(cache);
  fs::create_directory_symlink(outside, cache / "link");
  LastReadDaysAgo(cache / "link", 500, now);
  CleanCacheFolder(cache, now);
  EXPECT_TRUE(fs::exists(outside / "precious.txt"));
  // The old link is removed as an entry of its own.
  EXPECT_FALSE(fs::is_symlink(cache / "link"));
}

// A folder below the cache that cannot be read: its path is longer than the
// system accepts (which stops root as well as anyone). Made and removed
// through folder handles.
class TooDeepFolder {
 public:
  // Each folder is made relative to the handle of the one above, so the system is never given the
  // long path. Every level adds 201 characters, a slash and the name. With a PATH_MAX of 4096 and
  // a base of 50 characters, the loop stops after 22 levels, at 4472.
  explicit TooDeepFolder(const fs::path& base) {
    int fd = ::open(base.c_str(), O_RDONLY | O_DIRECTORY);
    fds_.push_back(fd);
    fs::path path = base;
    const std::string name(200, 'd');
    while (path.native().size() <= PATH_MAX + 200) {
      ::mkdirat(fds_.back(), name.c_str(), 0755);
      fds_.push_back(::openat(fds_.back(), name.c_str(), O_RDONLY | O_DIRECTORY));
      path /= name;
    }
  }
  ~TooDeepFolder() {
    const std::string name(200, 'd');
    // Deepest first, since only an empty folder can be removed. Index 0 is the base, which is
    // closed but not removed.
    for (size_t i = fds_.size() - 1; i > 0; --i) {
      ::close(fds_[i]);
      ::unlinkat(fds_[i - 1], name.c_str(), AT_REMOVEDIR);
    }
    ::close(fds_[0]);
  }
 private:
  // Open handles from the base down; each one is the parent of the next.
  std::vector<int> fds_;
};

TEST(CacheFolderCleaner, AnUnreadableFolderIsSkippedAndTheRestCleaned) {
  ::kx::testing::TempDir dir;
  const fs::path cache = dir.path() / "cache";
  const auto now = Clock::now();
  fs::create_directories(cache / "deep");
  WriteFile(cache / "Other" / "old.png");
  LastReadDaysAgo(cache / "Other" / "old.png", 150, now);
  // Declared after `dir` and so destroyed before it: the chain is gone by the time the temporary
  // folder goes.
  TooDeepFolder deep(cache / "deep");

  log::LogCapture capture;
  EXPECT_FALSE(CleanCacheFolder(cache, now));
  // One line, for the first folder on the chain that cannot be opened.
  const std::string prefix = "Skipping folder " + (cache / "deep").string() + "/";
  std::vector<std::string> skipped;
  for (const log::Line& line : capture.Lines()) {
    if (line.level == log::Level::Warning && line.text.starts_with(prefix)) skipped.push_back(line.text);
  }
  ASSERT_EQ(skipped.size(), 1u);
  // The line holds a path of thousands of characters, so a failure prints only its last 40.
  EXPECT_TRUE(skipped[0].ends_with(" (File name too long)")) << skipped[0].substr(skipped[0].size() - 40);
  EXPECT_FALSE(fs::exists(cache / "Other"));
  EXPECT_TRUE(fs::exists(cache / "deep"));
}

TEST(CacheFolderCleaner, TheManagerCleansTheAppCacheFolderAtStart) {
  ::kx::testing::TempDir dir;
  const fs::path cache = dir.path() / "cache";
  const auto now = Clock::now();
  WriteFile(cache / "Other" / "old.png");
  WriteFile(cache / "Other" / "new.png");
  LastReadDaysAgo(cache / "Other" / "old.png", 125, now);
  platform::AppFolders::SetTemporaryCachePath(cache);
  {
    Engine engine;
    HeadlessDriver driver{engine};
    Manager* manager =
        engine.CreateElement("m")->AddComponent<Manager>(std::make_shared<testing::FakeFactory>());
    // The cleaning runs beside the frames, so the test steps until the manager reports its end.
    ASSERT_TRUE(driver.RunUntil([&] { return manager->CacheFolderCleaned(); }, 10));
  }
  EXPECT_FALSE(fs::exists(cache / "Other" / "old.png"));
  EXPECT_TRUE(fs::exists(cache / "Other" / "new.png"));
  platform::AppFolders::Reset();
}

}  // namespace
}  // namespace kx::ResourceLoading

namespace kx::ResourceLoading {
namespace {

// Loads wait for the cleaning without frames: its end wakes the loop.
TEST(CacheFolderCleaner, TheEndOfTheCleaningWakesTheFrameLoop) {
  ::kx::testing::TempDir dir;
  // The waker is installed before the manager exists, so a wake-up from a very quick cleaning is
  // counted too. No frame is stepped until the cleaning is over, which shows that it needs none.
  const fs::path cache = dir.path() / "cache";
  WriteFile(cache / "Other" / "a.png");
  platform::AppFolders::SetTemporaryCachePath(cache);
  {
    ::kx::testing::CountingWaker wakes;
    Engine engine;
    HeadlessDriver driver{engine};
    Manager* manager = engine.CreateElement("m")->AddComponent<Manager>(std::make_shared<testing::FakeFactory>());
    ASSERT_TRUE(wakes.WaitFor([&] { return manager->CacheFolderCleaned(); }));
    // Waited for separately: the flag can be seen before the wake-up has been counted.
    EXPECT_TRUE(wakes.WaitFor([&] { return wakes.wakes() >= 1; }));
    EXPECT_EQ(manager->IdleSeconds(), 0) << "the cleaner's thread is joined in the next frame";
    driver.Step();
    EXPECT_EQ(manager->IdleSeconds(), std::numeric_limits<double>::infinity());
  }
  platform::AppFolders::Reset();
}

}  // namespace
}  // namespace kx::ResourceLoading
