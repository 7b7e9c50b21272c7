/*
 * The functions that turn an image address into a request address and a cache path are checked as
 * plain text work, with no server and no files. An address is first sorted by its scheme, then
 * completed with the console's PairingUrl if it is relative, and at last mapped to a title folder
 * and a flattened file name. Most checks are tables of input and expected output, with the input
 * printed on failure.
 */
#include "resources/images/image_uri.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

namespace kx::ResourceLoading {
namespace {

// The rows outline what counts as a scheme: at least one character before `://`, where a digit or
// an underscore is accepted and a hyphen is not. A single slash after the colon is not enough.
TEST(ImageUri, SchemesAndNoImage) {
  struct Case {
    const char* uri;
    bool scheme;
  } cases[] = {
      {"https://cdn.example/a.png", true}, {"local://Flags/FR", true}, {"x_1://y", true}, {"none://", true},
      {"covers/a.png", false},             {"/covers/a.png", false},   {"://x", false},   {"a-b://x", false},
      {"http:/x", false},                  {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(HasScheme(c.uri), c.scheme) << c.uri;
  EXPECT_TRUE(IsNoImage(""));
  EXPECT_TRUE(IsNoImage("none://"));
  EXPECT_FALSE(IsNoImage("none://x"));
}

TEST(ImageUri, RelativePathsGoToTheConsole) {
  ConsoleServer console;
  console.PairingUrl = "https://192.168.1.20:8080";
  EXPECT_EQ(ResolveImageUri("/covers/a.jpg?s=2", &console), "https://192.168.1.20:8080/covers/a.jpg?s=2");
  EXPECT_EQ(ResolveImageUri("https://cdn.example/a.png", &console), "https://cdn.example/a.png");
  EXPECT_EQ(ResolveImageUri("/covers/a.jpg", nullptr), std::nullopt);
  // A console that has no PairingUrl is treated like no console at all: the result is nullopt, not
  // a bare path.
  ConsoleServer withoutUrl;
  EXPECT_EQ(ResolveImageUri("/covers/a.jpg", &withoutUrl), std::nullopt);
}

TEST(ImageUri, CachePathIsTheTitleFolderAndTheFlattenedUri) {
  const std::filesystem::path cache = "/cache";
  ConsoleServer console;
  console.PairingUrl = "https://192.168.1.20:8080";
  console.TitleId = "KX2024";
  EXPECT_EQ(DiskCachePath(cache, "https://192.168.1.20:8080/covers/a.jpg?s=2", &console),
            cache / "KX2024" / "https___192.168.1.20_8080_covers_a.jpg_s=2");
  // The C++ literal holds a single backslash, which is flattened to an underscore just like a
  // slash.
  EXPECT_EQ(DiskCachePath(cache, "http://h/a\\b.png", nullptr), cache / "Other" / "http___h_a_b.png");
  ConsoleServer untitled;
  EXPECT_EQ(DiskCachePath(cache, "http://h/a.png", &untitled), cache / "Other" / "http___h_a.png");
}

TEST(ImageUri, NoTitleIdLeadsOutOfTheCacheFolder) {
  const std::filesystem::path cache = "/cache";
  struct Case {
    const char* titleId;
    const char* folder;
  } cases[] = {
      {"KX2024", "KX2024"},    {"a.b_c-D", "a.b_c-D"}, {"", "%empty"},        {".", "%2E"},
      {"..", "%2E%2E"},        {"../x", "..%2Fx"},     {"a/b", "a%2Fb"},      {"a\\b", "a%5Cb"},
      {"/etc", "%2Fetc"},      {"%2E", "%252E"},       {"caf\xc3\xa9", "caf%C3%A9"}, {"a b:c", "a%20b%3Ac"},
  };
  // Different ids must never share a folder. This is why the percent sign is escaped too: the id
  // `%2E` becomes `%252E` and stays apart from the id `.`, whose folder is `%2E`.
  std::set<std::string> seen;
  for (const Case& c : cases) {
    const std::string folder = CacheFolderName(c.titleId);
    EXPECT_EQ(folder, c.folder) << c.titleId;
    // lexically_normal folds `..` as text, so `/cache` need not exist. Two steps up from the file
    // must lead back to the cache folder; an id that climbed would end elsewhere.
    const std::filesystem::path path = (cache / folder / "f.png").lexically_normal();
    EXPECT_EQ(path.parent_path().parent_path(), cache) << c.titleId;
    EXPECT_TRUE(seen.insert(folder).second) << c.titleId;
  }
  // The length is given because a string built from the bare literal would stop at the zero byte.
  EXPECT_EQ(CacheFolderName(std::string("a\0b", 3)), "a%00b");
}

// Only the names `.` and `..` are special to the file system, so they get underscores for their
// dots and one more in front, while `...` is an ordinary name and stays as it is.
TEST(ImageUri, CacheFileNamesNeverNameAFolder) {
  EXPECT_EQ(CacheFileName(".."), "___");
  EXPECT_EQ(CacheFileName("."), "__");
  EXPECT_EQ(CacheFileName(""), "_");
  EXPECT_EQ(CacheFileName("..."), "...");
  EXPECT_EQ(CacheFileName(std::string("\0", 1)), "_");
  EXPECT_EQ(CacheFileName(std::string("http://h/a\0b.png", 16)), "http___h_a_b.png");
}

}  // namespace
}  // namespace kx::ResourceLoading
