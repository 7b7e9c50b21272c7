// The load routine of textures: a picture built into the app, the on-disk
// cache, a web download, or a download from the connected console. It runs
// on a load worker, frame by frame; reading, decoding, downloading and
// writing happen on threads of their own, which it polls once per frame.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "network/console/console_server.h"
#include "platform/ui/render/texture.h"
#include "resources/images/background_job.h"
#include "resources/images/http_image_downloader.h"
#include "resources/images/image_loading_settings.h"
#include "resources/loading/loading_routine.h"

namespace kx::ResourceLoading {

class ImageLoadingRoutine_JPGPNG : public ILoadingRoutine {
 public:
  static constexpr std::string_view LocalProtocolPrefix = "local://";

  explicit ImageLoadingRoutine_JPGPNG(ImageLoadingSettings settings = {});
  ~ImageLoadingRoutine_JPGPNG() override;

  Routine Exec(std::string uri, std::shared_ptr<const ConsoleServer> resourceServer, bool useDiskCache) override;
  bool IsDone() const override { return done_; }
  PlatformObject Resource() const override { return texture_; }
  const ui::TexturePtr& texture() const { return texture_; }

 private:
  // The picture file of a built-in image, or none for a path that would
  // leave the images folder or that has no picture.
  std::optional<std::filesystem::path> BuiltInPicture(std::string_view path) const;
  Routine ReadPicture(std::filesystem::path file);

  ImageLoadingSettings settings_;
  bool done_ = false;
  ui::TexturePtr texture_;
  ui::TexturePtr decoded_;  // written by job_, read once it is done
  std::unique_ptr<HttpImageDownloader> downloader_;
  BackgroundJob job_;
};

// Makes the image routine for textures.
class LoadingRoutineFactory : public ILoadingRoutineFactory {
 public:
  explicit LoadingRoutineFactory(ImageLoadingSettings settings = {}) : settings_(std::move(settings)) {}
  std::unique_ptr<ILoadingRoutine> MakeRoutine(Resource::EType type) override;

 private:
  ImageLoadingSettings settings_;
};

}  // namespace kx::ResourceLoading
