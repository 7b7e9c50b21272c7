/*
 * Loads one texture as a coroutine, trying its sources in a fixed order. Exec resolves the URI,
 * then reads a built-in picture, or a cached file, or else downloads and, if asked, writes the
 * cache. File work runs in job_ and the transfer in downloader_, while the coroutine waits for
 * either to finish. Each path ends by setting done_, and a failed load shows as a null texture_.
 */
#include "resources/images/image_loading_routine.h"

#include <system_error>
#include <utility>
#include <vector>

#include "platform/log/log.h"
#include "platform/storage/app_folders.h"
#include "platform/storage/file_io.h"
#include "platform/ui/templates/assets_folder.h"
#include "platform/ui/render/image_codec.h"
#include "resources/images/image_uri.h"

namespace kx::ResourceLoading {
namespace fs = std::filesystem;

namespace {

// Runs on the job's thread, so it touches no member of the routine. A failed read and a failed
// decode both give null.
ui::TexturePtr DecodeFile(const fs::path& file) {
  std::string bytes;
  if (platform::ReadWholeFile(file, bytes) != platform::ReadFileResult::Ok) return nullptr;
  ui::RgbaImage image;
  std::string error;
  if (!ui::DecodeImage(std::vector<uint8_t>(bytes.begin(), bytes.end()), image, error)) return nullptr;
  return ui::Texture::FromRgba(image.width, image.height, std::move(image.pixels), file.filename().string());
}

}  // namespace

ImageLoadingRoutine_JPGPNG::ImageLoadingRoutine_JPGPNG(ImageLoadingSettings settings)
    : settings_(std::move(settings)) {}

// Both threads must end before the members go: the read job writes decoded_ through `this`.
// Stopping the download first keeps the wait short.
ImageLoadingRoutine_JPGPNG::~ImageLoadingRoutine_JPGPNG() {
  if (downloader_) downloader_->Dispose();
  job_.Join();
}

std::optional<fs::path> ImageLoadingRoutine_JPGPNG::BuiltInPicture(std::string_view path) const {
  const fs::path relative(path);
  if (relative.empty() || relative.is_absolute()) return std::nullopt;
  for (const fs::path& part : relative) {
    // Judged part by part: "a..b" is allowed, while "a/../b" is refused although it would stay
    // inside the folder.
    if (part == "..") return std::nullopt;
  }
  const fs::path folder = settings_.builtInImagesFolder.empty() ? fs::path(ui::AssetsFolder()) / "images"
                                                                 : fs::path(settings_.builtInImagesFolder);
  std::error_code ec;
  if (relative.has_extension() && fs::is_regular_file(folder / relative, ec)) return folder / relative;
  // The extension is added, not replaced: "v1.2" counts as having the extension ".2", and if no
  // such file exists, "v1.2.png" is tried next. The first match wins.
  for (const char* extension : {".png", ".jpg", ".jpeg"}) {
    fs::path candidate = folder / relative;
    candidate += extension;
    if (fs::is_regular_file(candidate, ec)) return candidate;
  }
  return std::nullopt;
}

Routine ImageLoadingRoutine_JPGPNG::ReadPicture(fs::path file) {
  // The job writes decoded_ and not texture_, which callers can read at any time. The result moves
  // over after Join, on the coroutine's side.
  job_.Start([this, file] { decoded_ = DecodeFile(file); });
  WaitUntilWoken decoded([this] { return job_.Done(); });
  co_await decoded;
  job_.Join();
  texture_ = std::move(decoded_);
}

// The arguments are taken by value because they must live on in the coroutine across its waits.
Routine ImageLoadingRoutine_JPGPNG::Exec(std::string uri, std::shared_ptr<const ConsoleServer> resourceServer,
                                         bool useDiskCache) {
  std::optional<std::string> resolved = ResolveImageUri(uri, resourceServer.get());
  if (!resolved) {
    log::Warning("Cannot load image '" + uri + "': no console to load it from");
    done_ = true;
    co_return;
  }
  uri = std::move(*resolved);

  if (uri.starts_with(LocalProtocolPrefix)) {
    // Built-in pictures bypass the disk cache. A missing one ends the load with no texture.
    if (auto file = BuiltInPicture(std::string_view(uri).substr(LocalProtocolPrefix.size()))) {
      co_await ReadPicture(*file);
    }
    done_ = true;
    co_return;
  }

  const fs::path cachePath = DiskCachePath(platform::AppFolders::TemporaryCachePath(), uri, resourceServer.get());
  std::error_code ec;
  if (useDiskCache && fs::is_regular_file(cachePath, ec)) {
    co_await ReadPicture(cachePath);
    done_ = true;
    co_return;
  }

  downloader_ = std::make_unique<HttpImageDownloader>(uri, resourceServer, settings_);
  WaitUntilWoken downloaded([this] { return downloader_->IsDone(); });
  co_await downloaded;
  // Error() covers failed decoding too, so only bytes that gave a picture reach the cache.
  if (downloader_->Error()) {
    log::Error("Failed to download image. Error: " + *downloader_->Error() + ", URI: '" + uri + "'");
    downloader_.reset();
    done_ = true;
    co_return;
  }
  // The texture and the bytes must both be taken before the downloader is reset. The write job
  // then owns its bytes and path.
  texture_ = downloader_->Texture();
  if (useDiskCache) {
    std::shared_ptr<const std::string> bytes =
        std::make_shared<const std::string>(downloader_->TakeBytes());
    downloader_.reset();
    job_.Start([cachePath, bytes] {
      std::string error;
      if (!platform::WriteFileAtomically(cachePath, *bytes, 0644, &error)) {
        log::Warning("Cannot write the image cache file " + cachePath.string() + ": " + error);
      }
    });
    WaitUntilWoken written([this] { return job_.Done(); });
    co_await written;
    job_.Join();
  }
  downloader_.reset();
  // Set after the cache write has ended, so a load with caching lasts until then. A failed write
  // costs only the cached file, not the texture.
  done_ = true;
}

std::unique_ptr<ILoadingRoutine> LoadingRoutineFactory::MakeRoutine(Resource::EType type) {
  // LoadWorker copes with this null: launched without a routine, it is done at once with a null
  // result.
  if (type != Resource::EType::Texture) return nullptr;
  return std::make_unique<ImageLoadingRoutine_JPGPNG>(settings_);
}

std::shared_ptr<ILoadingRoutineFactory> MakeDefaultLoadingRoutineFactory() {
  return std::make_shared<LoadingRoutineFactory>();
}

}  // namespace kx::ResourceLoading
