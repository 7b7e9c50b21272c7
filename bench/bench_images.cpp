// links: kx_resources kx_testing kx_test_image_server
// What a picture costs the app: decoding a cover-sized PNG and JPEG, and a
// whole load through the resource manager when the picture is already in
// the disk cache (read and decode) against when it is not (a download from
// a loopback server, decode and the cache write).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/headless_driver.h"
#include "platform/log/log.h"
#include "platform/storage/app_folders.h"
#include "platform/storage/file_io.h"
#include "platform/ui/render/image_codec.h"
#include "resources/images/image_loading_routine.h"
#include "resources/images/image_uri.h"
#include "resources/loading/manager.h"
#include "resources/images/server/test_image_server.h"
#include "testing/temp_dir.h"

namespace {

using namespace kx;
using namespace kx::ResourceLoading;
namespace fs = std::filesystem;

constexpr int kSide = 256;

ui::RgbaImage Gradient(int width, int height) {
  ui::RgbaImage image;
  image.width = width;
  image.height = height;
  image.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* p = &image.pixels[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
      p[0] = static_cast<uint8_t>(x);
      p[1] = static_cast<uint8_t>(y);
      p[2] = static_cast<uint8_t>((x * y) >> 4);
      p[3] = 255;
    }
  }
  return image;
}

const std::string& PngBytes() {
  static const std::string bytes = [] {
    kx::testing::TempDir dir;
    const std::string file = (dir.path() / "cover.png").string();
    std::string error, out;
    ui::WritePng(file, Gradient(kSide, kSide), error);
    platform::ReadWholeFile(file, out);
    return out;
  }();
  return bytes;
}

// A gradient, as a cover photo is: flat colour would decode unrealistically fast.
const std::string& JpegBytes() {
  static const std::string bytes = kx::ResourceLoading::testing::JpegBytes(kSide, kSide);
  return bytes;
}

void Decode(benchmark::State& state, const std::string& bytes) {
  const std::vector<uint8_t> data(bytes.begin(), bytes.end());
  for (auto _ : state) {
    ui::RgbaImage image;
    std::string error;
    if (!ui::DecodeImage(data, image, error)) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(image.pixels.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}

void BM_DecodePng(benchmark::State& state) { Decode(state, PngBytes()); }
void BM_DecodeJpeg(benchmark::State& state) { Decode(state, JpegBytes()); }
BENCHMARK(BM_DecodePng)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodeJpeg)->Unit(benchmark::kMicrosecond);

// One manager with the app's image routine over a cache folder of its own,
// and a loopback server with the cover; each load uses a URI never seen, so
// the manager's memory never answers.
class LoadBench {
 public:
  LoadBench() {
    kx::log::SetStderrEnabled(false);
    fs::create_directories(cache());
    platform::AppFolders::SetTemporaryCachePath(cache());
    server_.Serve("/cover.png", PngBytes());
    manager_ = engine_.CreateElement("ResourceManager")->AddComponent<Manager>(std::make_shared<LoadingRoutineFactory>());
    driver_.Step();
  }
  ~LoadBench() {
    platform::AppFolders::Reset();
    kx::log::SetStderrEnabled(true);
  }

  std::string Uri(int64_t n) const {
    return server_.base() + "/cover.png?n=" + std::to_string(n);
  }
  fs::path CachePathOf(const std::string& uri) const { return DiskCachePath(cache(), uri, nullptr); }

  // Frames stepped by all loads so far.
  int64_t frames = 0;

  // Loads `uri` to the end; false when it failed.
  bool Load(const std::string& uri) {
    bool called = false;
    OnResourceLoaded callback([&](const ResourcePtr&) { called = true; });
    ResourcePtr resource = manager_->NewResource(uri, Resource::EType::Texture, false);
    manager_->LoadResource(resource, callback);
    while (!called) {
      driver_.Step();
      ++frames;
    }
    const bool loaded = resource->PlatformResource != nullptr;
    manager_->UnloadResource(resource, callback);
    manager_->ReleaseResource(resource);
    return loaded;
  }

 private:
  fs::path cache() const { return dir_.path() / "cache"; }

  kx::testing::TempDir dir_;
  kx::ResourceLoading::testing::TestImageServer server_;
  Engine engine_;
  HeadlessDriver driver_{engine_};
  Manager* manager_ = nullptr;
};

void BM_LoadCacheHit(benchmark::State& state) {
  LoadBench bench;
  int64_t n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string uri = bench.Uri(n++);
    platform::WriteFileAtomically(bench.CachePathOf(uri), PngBytes());
    state.ResumeTiming();
    if (!bench.Load(uri)) state.SkipWithError("load failed");
  }
  state.counters["frames"] = benchmark::Counter(static_cast<double>(bench.frames), benchmark::Counter::kAvgIterations);
}

void BM_LoadCacheMiss(benchmark::State& state) {
  LoadBench bench;
  int64_t n = 0;
  for (auto _ : state) {
    if (!bench.Load(bench.Uri(n++))) state.SkipWithError("load failed");
  }
  state.counters["frames"] = benchmark::Counter(static_cast<double>(bench.frames), benchmark::Counter::kAvgIterations);
}

BENCHMARK(BM_LoadCacheHit)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_LoadCacheMiss)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
