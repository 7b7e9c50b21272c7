/*
 * Checks a toolkit that keeps a device id and access tokens as files in a folder, and answers
 * questions about app, country and time. Tests pass in a folder of their own through the settings
 * and build a second toolkit on it to stand for a later run, so whatever the second one knows must
 * have come from disk. Log captures are opened before the calls they judge.
 */
#include "online/mobile_toolkit/desktop_mobile_toolkit.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/utsname.h>

#include <fstream>

#include "platform/build_settings.h"
#include "platform/log/log.h"
#include "platform/storage/app_folders.h"
#include "testing/temp_dir.h"

namespace kx {
namespace {

namespace fs = std::filesystem;

unsigned ModeOf(const fs::path& path) {
  struct stat info{};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  // The mask drops the file type bits that stat puts in the same field, so a regular file with
  // st_mode 0100600 compares as 0600.
  return info.st_mode & 0777;
}

class FixedLocale : public platform::ILocaleInfo {
 public:
  std::string getLanguage() override { return "pt"; }
  std::string getCountry() override { return "BR"; }
};

class DesktopMobileToolkitTest : public ::testing::Test {
 protected:
  // Locale and clock keep their defaults here; a test that needs them fixed sets them on the
  // returned copy.
  DesktopMobileToolkitSettings Settings() const {
    DesktopMobileToolkitSettings settings;
    settings.folder = dir_.path();
    return settings;
  }
  kx::testing::TempDir dir_;
};

TEST_F(DesktopMobileToolkitTest, DeviceIdIsMadeOnceAndStableAcrossRuns) {
  // The temporary toolkit is gone at the end of this statement, so the one built below can't get
  // the id from it.
  std::string first = DesktopMobileToolkit(Settings()).DeviceUniqueId();
  EXPECT_EQ(first.size(), 32u);
  EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos) << first;

  DesktopMobileToolkit again(Settings());  // the next run
  EXPECT_EQ(again.DeviceUniqueId(), first);
  EXPECT_EQ(again.DeviceUniqueId(), first);
  EXPECT_EQ(ModeOf(dir_.path() / DesktopMobileToolkit::kDeviceIdFile), 0600u);

  kx::testing::TempDir otherDevice;
  DesktopMobileToolkitSettings other;
  other.folder = otherDevice.path();
  // A second empty folder must give a different id, which rules out one derived from the machine
  // or fixed in the code.
  EXPECT_NE(DesktopMobileToolkit(other).DeviceUniqueId(), first);
}

TEST_F(DesktopMobileToolkitTest, DeviceIdIsReadFromTheFolderAtEveryCall) {
  DesktopMobileToolkit toolkit(Settings());
  toolkit.DeviceUniqueId();
  // Parentheses matter: braces would pick the character list and give two characters instead of
  // 32. The text has the length and hex digits of a real id, so it is accepted as it is.
  const std::string replaced(32, 'a');
  std::ofstream(dir_.path() / DesktopMobileToolkit::kDeviceIdFile) << replaced;
  EXPECT_EQ(toolkit.DeviceUniqueId(), replaced);
}

TEST_F(DesktopMobileToolkitTest, DamagedDeviceIdIsReplacedOnceAndLogged) {
  std::ofstream(dir_.path() / DesktopMobileToolkit::kDeviceIdFile) << "not an id";
  DesktopMobileToolkit toolkit(Settings());
  log::LogCapture capture;
  std::string id = toolkit.DeviceUniqueId();
  EXPECT_EQ(id.size(), 32u);
  EXPECT_TRUE(capture.Contains("does not hold a device id"));
  EXPECT_EQ(toolkit.DeviceUniqueId(), id);
  // Two calls but one message: the first call wrote a good id over the damaged text, so the second
  // found nothing to complain about.
  EXPECT_EQ(capture.Count("does not hold a device id"), 1u);
}

TEST_F(DesktopMobileToolkitTest, AccessTokensAreKeptPerEnvironmentReadableOnlyByTheUser) {
  DesktopMobileToolkit toolkit(Settings());
  log::LogCapture capture;
  EXPECT_EQ(toolkit.GetAccessToken(std::nullopt), "");
  EXPECT_TRUE(toolkit.SaveAccessToken(std::nullopt, "token-default"));
  EXPECT_TRUE(toolkit.SaveAccessToken(uint8_t{2}, "token-env2"));

  DesktopMobileToolkit nextRun(Settings());
  EXPECT_EQ(nextRun.GetAccessToken(std::nullopt), "token-default");
  EXPECT_EQ(nextRun.GetAccessToken(uint8_t{2}), "token-env2");
  // Environment 0 is a key of its own and must not fall back to the token stored without an
  // environment.
  EXPECT_EQ(nextRun.GetAccessToken(uint8_t{0}), "");
  for (const auto& entry : fs::directory_iterator(dir_.path()))
    EXPECT_EQ(ModeOf(entry.path()), 0600u) << entry.path();

  nextRun.DeleteAccessToken(std::nullopt);
  EXPECT_EQ(nextRun.GetAccessToken(std::nullopt), "");
  EXPECT_EQ(nextRun.GetAccessToken(uint8_t{2}), "token-env2");
  nextRun.DeleteAccessToken(std::nullopt);  // none stored: nothing happens
  nextRun.DeleteAccessToken(uint8_t{7});
  // The capture has been open since before the first read, so lookups that find nothing and
  // deletions of absent tokens must be silent too.
  EXPECT_TRUE(capture.Lines().empty());
}

TEST_F(DesktopMobileToolkitTest, FailedTokenSaveIsLoggedWithoutTheToken) {
  std::ofstream(dir_.path() / "blocker") << "a file where the folder should be";
  DesktopMobileToolkitSettings settings;
  // A path that goes through a regular file can't be created by any user, so the save fails even
  // when the tests run as root, where permission bits would not stop it.
  settings.folder = dir_.path() / "blocker";
  DesktopMobileToolkit toolkit(settings);
  log::LogCapture capture;
  EXPECT_FALSE(toolkit.SaveAccessToken(std::nullopt, "very-secret"));
  EXPECT_TRUE(capture.Contains("SaveAccessToken"));
  EXPECT_FALSE(capture.Contains("very-secret"));
}

TEST_F(DesktopMobileToolkitTest, UserAgentCountryAndTimeComeFromAppLocaleAndClock) {
  DesktopMobileToolkitSettings settings = Settings();
  settings.locale = std::make_shared<FixedLocale>();
  settings.clock = [] { return 1700000000.5; };
  DesktopMobileToolkit toolkit(settings);

  utsname name{};
  ASSERT_EQ(uname(&name), 0);
  std::string agent = toolkit.UserAgent();
  // Searching backwards from position 0 can match only at the very start, so a result of 0 means
  // "begins with".
  EXPECT_EQ(agent.rfind(std::string("KinexaController/") + build::KX_APP_VERSION + " (", 0), 0u) << agent;
  EXPECT_NE(agent.find(name.sysname), std::string::npos) << agent;
  EXPECT_EQ(toolkit.NetworkCountry(), "BR");
  EXPECT_EQ(toolkit.NetworkTime(), 1700000000.5);

  // The default clock is the system's: seconds since 1970.
  EXPECT_GT(DesktopMobileToolkit(Settings()).NetworkTime(), 1.6e9);
}

TEST_F(DesktopMobileToolkitTest, DefaultFolderIsThePersistentDataFolder) {
  platform::AppFolders::SetPersistentDataPath(dir_.path() / "data");
  DesktopMobileToolkit toolkit;
  std::string id = toolkit.DeviceUniqueId();
  // The folder is a process-wide setting, so it is put back before the checks; the file is then
  // opened by its full path.
  platform::AppFolders::Reset();
  std::ifstream in(dir_.path() / "data" / DesktopMobileToolkit::kDeviceIdFile);
  std::string stored;
  in >> stored;
  EXPECT_EQ(stored, id);
}

}  // namespace
}  // namespace kx
