#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/device/installed_data.h"
#include "testing/temp_dir.h"

namespace kx::platform {
namespace {

namespace fs = std::filesystem;

// The data folder is found beside bin/ of whatever prefix the executable
// lies in, and only there: a build folder has none, so the app falls back to
// the build's own assets.
TEST(InstalledDataTest, FoundBesideBinOfTheExecutablesPrefixOnly) {
  kx::testing::TempDir dir;
  const fs::path prefix = dir.path() / "moved prefix";
  fs::create_directories(prefix / "bin");
  fs::create_directories(prefix / "share" / "kinexa-controller");
  std::ofstream(prefix / "bin" / "kinexa-controller") << "";
  fs::create_directories(dir.path() / "build" / "src" / "app" / "shell");

  EXPECT_EQ(InstalledDataFolderOf((prefix / "bin" / "kinexa-controller").string()),
            (prefix / "share" / "kinexa-controller").lexically_normal().string());
  EXPECT_EQ(InstalledDataFolderOf((dir.path() / "build" / "src" / "app" / "shell" / "kinexa-controller").string()), "");
  EXPECT_EQ(InstalledDataFolderOf(""), "");
  // A file of that name is not a folder.
  fs::remove(prefix / "share" / "kinexa-controller");
  std::ofstream(prefix / "share" / "kinexa-controller") << "";
  EXPECT_EQ(InstalledDataFolderOf((prefix / "bin" / "kinexa-controller").string()), "");
}

}  // namespace
}  // namespace kx::platform
