/*
 * Checks that an atomic write sets exact permissions and leaves no temporary file, and that
 * reading tells a missing file from an unreadable one.
 */
#include "platform/storage/file_io.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "testing/temp_dir.h"

namespace kx::platform {
namespace {

unsigned ModeOf(const std::filesystem::path& path) {
  struct stat info{};
  EXPECT_EQ(::stat(path.c_str(), &info), 0);
  // The mask keeps the nine permission bits and drops the file type.
  return info.st_mode & 0777;
}

TEST(FileIoTest, AtomicWriteGivesExactlyTheModeAskedWhateverWasThere) {
  kx::testing::TempDir dir;
  const auto path = dir.path() / "token";
  std::ofstream(path) << "old";
  ::chmod(path.c_str(), 0644);
  // A stale temporary file with wide permissions must not pass them on.
  std::ofstream(TemporaryPathFor(path)) << "stale";
  ::chmod(TemporaryPathFor(path).c_str(), 0666);

  // With no umask, bits left over from the 0644 or 0666 files would show. The umask belongs to the
  // process, so it is restored before an assertion can leave the test.
  mode_t previous = ::umask(0);
  bool written = WriteFileAtomically(path, "secret", 0600);
  ::umask(previous);
  ASSERT_TRUE(written);

  EXPECT_EQ(ModeOf(path), 0600u);
  std::string content;
  ASSERT_EQ(ReadWholeFile(path, content), ReadFileResult::Ok);
  EXPECT_EQ(content, "secret");
  EXPECT_FALSE(std::filesystem::exists(TemporaryPathFor(path)));
}

TEST(FileIoTest, ReadTellsMissingFromFailed) {
  kx::testing::TempDir dir;
  // Starts non-empty to show that a missing file clears the output.
  std::string content = "untouched";
  EXPECT_EQ(ReadWholeFile(dir.path() / "absent", content), ReadFileResult::Missing);
  EXPECT_TRUE(content.empty());
  std::string error;
  EXPECT_EQ(ReadWholeFile(dir.path(), content, &error), ReadFileResult::Failed);  // a folder
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace kx::platform
