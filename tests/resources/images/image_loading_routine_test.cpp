/*
 * Textures are loaded through an engine, a manager and the image routine against a loopback
 * server, with a cache folder inside a temporary directory. Each call of LoadOnce builds its own
 * engine and manager, so two calls in one test share the files on disk but no manager. A second
 * load that leaves the server's request count at 1 therefore shows that the picture came from the
 * cache. The outcome is read from four places: the resource's state, the texture's size, the
 * server's counters and the captured log. The last two tests drive HttpImageDownloader directly,
 * without a manager.
 */
#include "resources/images/image_loading_routine.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/element.h"
#include "platform/engine/engine.h"
#include "platform/engine/headless_driver.h"
#include "platform/log/log.h"
#include "platform/storage/app_folders.h"
#include "platform/storage/file_io.h"
#include "platform/ui/templates/assets_folder.h"
#include "resources/images/image_uri.h"
#include "testing/counting_waker.h"
#include "resources/images/server/test_image_server.h"
#include "resources/loading/manager.h"
#include "testing/build_paths.h"
#include "testing/temp_dir.h"

namespace kx::ResourceLoading {
namespace {
namespace fs = std::filesystem;
using testing::PngBytes;
using testing::TestIdentity;
using testing::TestImageServer;

// The whole road of a texture: manager, load worker, image routine.
class ImageLoadingTest : public ::testing::Test {
 protected:
  // The cache folder has to exist before a test body runs, because fs::is_empty throws on a
  // missing folder. The cache path and the assets folder are set through static or free functions
  // and not on an object of the test, so TearDown has to put both back or the next test would
  // inherit them.
  void SetUp() override {
    fs::create_directories(cache());
    platform::AppFolders::SetTemporaryCachePath(cache());
    ui::SetAssetsFolder(std::string(kx::testing::BinaryDir()) + "/assets");
  }
  void TearDown() override {
    ui::SetAssetsFolder("");
    platform::AppFolders::Reset();
  }

  // The cache is a subfolder of the temporary directory and not the directory itself, so a test
  // can list the parent and notice a file that was written beside the cache.
  fs::path cache() const { return dir.path() / "cache"; }

  // A fresh manager (the previous one and its cached objects are gone),
  // then one load of `uri`; the loaded resource once its callback ran.
  ResourcePtr LoadOnce(const std::string& uri, const std::optional<ConsoleServer>& console = std::nullopt,
                       ImageLoadingSettings settings = {}) {
    Engine engine;
    HeadlessDriver driver{engine};
    Manager* manager =
        engine.CreateElement("m")->AddComponent<Manager>(std::make_shared<LoadingRoutineFactory>(settings));
    // The console is set before the load is requested because a relative `uri` only gets its host
    // from the console's PairingUrl.
    manager->SetResourceServer(console);
    ResourcePtr loaded;
    // The callback writes to `loaded` through a reference, so `loaded` must be declared first and
    // outlive it. The callback also runs for a load that failed: the resource then arrives with
    // the state Error, not as a null pointer.
    OnResourceLoaded callback([&](const ResourcePtr& r) { loaded = r; });
    manager->LoadResource(manager->NewResource(uri, Resource::EType::Texture, false), callback);
    // If the callback has not run within the limit, the failure is recorded with the uri and the
    // function returns null. EXPECT is used because ASSERT cannot leave a function that returns a
    // value.
    EXPECT_TRUE(driver.RunUntil([&] { return loaded != nullptr; }, 20)) << uri;
    return loaded;
  }

  // A null resource gives a null texture, so one ASSERT_NE on the result covers a load that never
  // ended as well as one that brought no picture.
  static ui::TexturePtr TextureOf(const ResourcePtr& r) {
    return r ? r->PlatformResourceAs<ui::Texture>() : nullptr;
  }

  ::kx::testing::TempDir dir;
};

TEST_F(ImageLoadingTest, BuiltInPicturesComeFromTheAssets) {
  ResourcePtr flag = LoadOnce("local://Flags/FR");
  ASSERT_NE(TextureOf(flag), nullptr);
  EXPECT_EQ(TextureOf(flag)->width(), 96);
  EXPECT_EQ(TextureOf(flag)->height(), 64);
  EXPECT_EQ(flag->State, Resource::EState::Idle);
  EXPECT_TRUE(fs::is_empty(cache()));  // built-in pictures are not cached

  // The first name has no picture, the second climbs with `..` and comes back down by another
  // route, and the third is an absolute path behind the scheme. Each must still reach the
  // callback, with the state Error.
  for (const char* uri : {"local://Flags/ZZ", "local://../assets/images/Flags/FR", "local:///etc/hostname"}) {
    ResourcePtr missing = LoadOnce(uri);
    ASSERT_NE(missing, nullptr) << uri;
    EXPECT_EQ(missing->State, Resource::EState::Error) << uri;
  }
}

TEST_F(ImageLoadingTest, AWebPictureIsDownloadedOnceThenReadFromTheCache) {
  TestImageServer server;
  server.Serve("/covers/a.png", PngBytes(40, 20));
  // The query belongs to the uri and so to the cache file's name, but the server counts by path
  // alone. That is why the counts below are asked for without `?size=2`.
  const std::string uri = server.base() + "/covers/a.png?size=2";

  ResourcePtr first = LoadOnce(uri);
  ASSERT_NE(TextureOf(first), nullptr);
  EXPECT_EQ(TextureOf(first)->width(), 40);
  EXPECT_EQ(server.RequestCount("/covers/a.png"), 1);
  const fs::path file = cache() / "Other" / CacheFileName(uri);
  std::string cached;
  ASSERT_EQ(platform::ReadWholeFile(file, cached), platform::ReadFileResult::Ok) << file;
  // The cache holds the bytes as they were served, not a picture encoded again, so they can be
  // compared with a second PngBytes call of the same size.
  EXPECT_EQ(cached, PngBytes(40, 20));

  ResourcePtr second = LoadOnce(uri);
  ASSERT_NE(TextureOf(second), nullptr);
  EXPECT_EQ(TextureOf(second)->height(), 20);
  EXPECT_EQ(server.RequestCount("/covers/a.png"), 1);
}

// Each piece of work done off the frame thread (download, cache write,
// cache read) wakes the frame loop when it ends, so a sleeping loop shows
// the picture at once.
TEST_F(ImageLoadingTest, EveryStepOffTheFrameThreadWakesTheFrameLoop) {
  TestImageServer server;
  server.Serve("/w.png", PngBytes(8, 8));
  server.Serve("/gone.png", "", 410);
  // The order of the cases matters: the first one leaves the cache file that the second one reads.
  // Swapped, the cache read would turn into a download.
  struct Case {
    const char* path;
    int wakes;
    const char* what;
  } cases[] = {
      {"/w.png", 2, "download and cache write"},
      {"/w.png", 1, "cache read"},
      {"/gone.png", 1, "failed download"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ::kx::testing::CountingWaker wakes;
    ResourcePtr r = LoadOnce(server.base() + c.path);
    ASSERT_NE(r, nullptr);
    // LoadOnce returns as soon as the callback has run, and a wake may still be on its way from
    // another thread, so the count is waited for and not read once. The test asks for at least the
    // given number; further wakes do not fail it.
    EXPECT_TRUE(wakes.WaitFor([&] { return wakes.wakes() >= c.wakes; })) << wakes.wakes();
  }
}

TEST_F(ImageLoadingTest, JpegAndPngPicturesDecodeFromTheWebAndFromTheCache) {
  TestImageServer server;
  server.Serve("/photo.jpg", testing::JpegBytes(30, 12));
  server.Serve("/art.png", PngBytes(12, 30));
  // Each picture has a width different from its height, 30 by 12 and 12 by 30, so a decoder that
  // swapped the two would be caught.
  struct Case {
    const char* path;
    int width, height;
  } cases[] = {{"/photo.jpg", 30, 12}, {"/art.png", 12, 30}};
  for (const Case& c : cases) {
    const std::string uri = server.base() + c.path;
    for (int round = 0; round < 2; ++round) {  // downloaded, then read from the cache
      ResourcePtr r = LoadOnce(uri);
      ASSERT_NE(TextureOf(r), nullptr) << c.path << " " << round;
      EXPECT_EQ(TextureOf(r)->width(), c.width) << c.path << " " << round;
      EXPECT_EQ(TextureOf(r)->height(), c.height) << c.path << " " << round;
    }
    // One request after two rounds proves that round 1 did not go to the server.
    EXPECT_EQ(server.RequestCount(c.path), 1) << c.path;
  }
}

TEST_F(ImageLoadingTest, AnUnreadableCacheFileFailsWithoutADownload) {
  TestImageServer server;
  server.Serve("/b.png", PngBytes(4, 4));
  const std::string uri = server.base() + "/b.png";
  // The file is planted exactly where the loader looks when no console is set, the folder `Other`.
  // The server could deliver a good picture, so the count of 0 below shows that a cache file that
  // does not decode ends the load with no second try over the network.
  ASSERT_TRUE(platform::WriteFileAtomically(cache() / "Other" / CacheFileName(uri), "not a picture"));
  ResourcePtr r = LoadOnce(uri);
  EXPECT_EQ(r->State, Resource::EState::Error);
  EXPECT_EQ(server.RequestCount("/b.png"), 0);
}

TEST_F(ImageLoadingTest, ConsolePathsUseThePairingUrlThePinnedKeyAndTheTitleFolder) {
  const TestIdentity identity = TestIdentity::Generate();
  // Server and descriptor share one identity, so the key the server presents is the pinned one.
  TestImageServer console(&identity);
  console.Serve("/covers/song.png", PngBytes(8, 8));
  ConsoleServer descriptor;
  descriptor.PairingUrl = console.base();
  descriptor.TitleId = "KX2024";
  descriptor.TlsCertificate = identity.certificatePem;

  log::LogCapture capture;
  ResourcePtr r = LoadOnce("/covers/song.png", descriptor);
  ASSERT_NE(TextureOf(r), nullptr);
  EXPECT_TRUE(capture.Has(log::Level::Info, "Console Certificate handled ! "));
  // The whole list is compared, which also rules out a second request or one for another path.
  EXPECT_EQ(console.Paths(), std::vector<std::string>{"/covers/song.png"});
  const fs::path cached =
      cache() / "KX2024" / ("https___127.0.0.1_" + std::to_string(console.port()) + "_covers_song.png");
  EXPECT_TRUE(fs::is_regular_file(cached));

  // A new manager (the app started again): the picture comes from the disk.
  ResourcePtr again = LoadOnce("/covers/song.png", descriptor);
  ASSERT_NE(TextureOf(again), nullptr);
  EXPECT_EQ(TextureOf(again)->width(), 8);
  EXPECT_EQ(console.RequestCount("/covers/song.png"), 1);
}

TEST_F(ImageLoadingTest, AnAbsoluteUrlToAnotherHostSkipsTheConsoleCheck) {
  TestImageServer web;
  web.Serve("/news/a.png", PngBytes(6, 3));
  ConsoleServer descriptor;
  descriptor.PairingUrl = "https://localhost:1";
  descriptor.TitleId = "KX2024";
  descriptor.TlsCertificate = TestIdentity::Generate().certificatePem;
  const std::string uri = web.base() + "/news/a.png";

  log::LogCapture capture;
  ResourcePtr r = LoadOnce(uri, descriptor);
  ASSERT_NE(TextureOf(r), nullptr);
  EXPECT_EQ(TextureOf(r)->width(), 6);
  EXPECT_FALSE(capture.Contains("Console Certificate handled"));
  EXPECT_EQ(web.RequestCount("/news/a.png"), 1);
  // Cached with the connected console's pictures all the same.
  EXPECT_TRUE(fs::is_regular_file(cache() / "KX2024" / CacheFileName(uri)));
}

TEST_F(ImageLoadingTest, AHostileTitleIdKeepsTheCacheFileInsideTheCacheFolder) {
  TestImageServer console;
  console.Serve("/p.png", PngBytes(4, 4));
  for (const char* titleId : {"..", "../../escape", "/tmp", "", ".", "a/../../b", "C:\\x"}) {
    ConsoleServer descriptor;
    descriptor.PairingUrl = console.base();
    descriptor.TitleId = titleId;
    ResourcePtr r = LoadOnce("/p.png", descriptor);
    ASSERT_NE(TextureOf(r), nullptr) << titleId;
    // The expected folder is built with the same function as the cache path. What that function
    // returns for each kind of id is pinned down in the ImageUri tests; here the point is where
    // the file really lands on disk.
    const fs::path folder = cache() / CacheFolderName(titleId);
    EXPECT_TRUE(fs::is_regular_file(folder / CacheFileName(console.base() + "/p.png"))) << titleId;
    // fs::canonical resolves `..` and symbolic links on the real file system, so a folder that
    // only looks as if it were inside the cache would fail here.
    EXPECT_EQ(fs::canonical(folder).parent_path(), fs::canonical(cache())) << titleId;
  }
  // Nothing was written beside the cache folder, and each id had a folder
  // of its own.
  std::vector<fs::path> outside;
  for (const auto& entry : fs::directory_iterator(dir.path())) outside.push_back(entry.path().filename());
  EXPECT_EQ(outside, std::vector<fs::path>{"cache"});
  // Seven ids must give seven entries. Two ids that shared a folder would bring the count down to
  // six.
  EXPECT_EQ(std::distance(fs::directory_iterator(cache()), fs::directory_iterator()), 7);
}

TEST_F(ImageLoadingTest, AConsoleWithAnotherKeyOrNoCertificateIsRefused) {
  const TestIdentity identity = TestIdentity::Generate();
  const TestIdentity other = TestIdentity::Generate();
  TestImageServer console(&identity);
  console.Serve("/p.png", PngBytes(8, 8));
  for (const std::string& pinned : {other.certificatePem, std::string()}) {
    ConsoleServer descriptor;
    descriptor.PairingUrl = console.base();
    descriptor.TitleId = "KX2024";
    descriptor.TlsCertificate = pinned;
    log::LogCapture capture;
    ResourcePtr r = LoadOnce("/p.png", descriptor);
    EXPECT_EQ(r->State, Resource::EState::Error);
    EXPECT_TRUE(capture.Contains("Failed to download image. Error: "));
    EXPECT_TRUE(capture.Contains(", URI: '" + console.base() + "/p.png'"));
  }
  // Checked after both refusals: not even the title's folder is created when the connection is
  // turned down.
  EXPECT_FALSE(fs::exists(cache() / "KX2024"));
}

TEST_F(ImageLoadingTest, FailedDownloadsAreLoggedAndLeaveNoCacheFile) {
  TestImageServer server;
  server.Serve("/big.png", PngBytes(64, 64));
  server.Serve("/text.png", "<html>not found</html>");
  server.Serve("/gone.png", "", 410);
  ImageLoadingSettings small;
  small.maxDownloadBytes = 100;
  // The limit of 100 bytes applies to `/big.png` alone; the other cases run with default settings,
  // so each meets its own error. `/text.png` is answered with status 200 and fails only when
  // decoded, yet it must leave no cache file either. `/missing.png` was never registered, and the
  // server answers 404 for such paths.
  struct Case {
    std::string path;
    ImageLoadingSettings settings;
    const char* error;
  } cases[] = {
      {"/big.png", small, "The image is larger than 100 bytes"},
      {"/text.png", {}, "Cannot decode the image"},
      {"/gone.png", {}, "HTTP error 410"},
      {"/missing.png", {}, "HTTP error 404"},
  };
  for (const Case& c : cases) {
    log::LogCapture capture;
    const std::string uri = server.base() + c.path;
    ResourcePtr r = LoadOnce(uri, std::nullopt, c.settings);
    EXPECT_EQ(r->State, Resource::EState::Error) << c.path;
    EXPECT_TRUE(capture.Contains(std::string("Failed to download image. Error: ") + c.error)) << c.path;
    EXPECT_FALSE(fs::exists(cache() / "Other" / CacheFileName(uri))) << c.path;
  }
}

TEST_F(ImageLoadingTest, ARelativePathWithoutAConsoleGivesNothing) {
  // Without a console there is no host to put before the path, so the load has to end in Error and
  // must not wait for an answer.
  ResourcePtr r = LoadOnce("/covers/a.png");
  EXPECT_EQ(r->State, Resource::EState::Error);
}

TEST(HttpImageDownloader, TheConsoleCheckOnlyForTheConsolesHost) {
  TestImageServer server;
  server.Serve("/x.png", PngBytes(2, 2));
  auto console = std::make_shared<ConsoleServer>();
  console->PairingUrl = "https://127.0.0.5:443";
  console->TlsCertificate = "";
  HttpImageDownloader web(server.base() + "/x.png", console);
  EXPECT_FALSE(web.HasConsoleCertificateHandler());
  console->PairingUrl = "https://127.0.0.1:1";
  HttpImageDownloader onConsole(server.base() + "/x.png", console);
  EXPECT_TRUE(onConsole.HasConsoleCertificateHandler());
  // The transfer runs without a start call, so the test only polls for its end: 2000 rounds of 5
  // ms, about 10 seconds at the most.
  for (int i = 0; i < 2000 && !web.IsDone(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(web.IsDone());
  EXPECT_FALSE(web.Error().has_value());
  EXPECT_EQ(web.Texture()->width(), 2);
}

TEST(HttpImageDownloader, DisposingStopsATransferThatHangs) {
  // A listener that never accepts: the connection is made, no answer comes.
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  // The port stays 0 from the braces, which lets the system pick a free one; getsockname reads it
  // back for the url.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 4), 0);
  socklen_t length = sizeof address;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/never.png";
  auto downloader = std::make_unique<HttpImageDownloader>(url, nullptr);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(downloader->IsDone());
  // The listener is closed only after Dispose, so its closing cannot be what ends the transfer.
  // IsDone is checked with no wait in between: by the time Dispose returns, the transfer must be
  // over and carry an error.
  downloader->Dispose();
  ::close(listener);
  EXPECT_TRUE(downloader->IsDone());
  EXPECT_TRUE(downloader->Error().has_value());
}

}  // namespace
}  // namespace kx::ResourceLoading
