// HttpImageDownloader: one GET of a picture (JPEG or PNG), decoded to a
// texture. The transfer and the decoding run on a thread of their own from
// construction on; the frame thread polls IsDone(), and the end wakes the
// frame loop. When the URL names the
// connected console's host, the console's certificate is pinned.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "network/console/console_server.h"
#include "platform/ui/render/texture.h"
#include "resources/images/console_certificate_handler.h"
#include "resources/images/image_loading_settings.h"

namespace kx::ResourceLoading {

class HttpImageDownloader {
 public:
  HttpImageDownloader(std::string url, std::shared_ptr<const ConsoleServer> resourceServer,
                      ImageLoadingSettings settings = {});
  ~HttpImageDownloader();
  HttpImageDownloader(const HttpImageDownloader&) = delete;
  HttpImageDownloader& operator=(const HttpImageDownloader&) = delete;

  bool IsDone() const { return done_.load(std::memory_order_acquire); }
  // Once done: the picture, or null with Error() set.
  const ui::TexturePtr& Texture() const { return texture_; }
  // Once done: the reason of a failure, or none on success.
  const std::optional<std::string>& Error() const { return error_; }
  // Once done: the answer's bytes, as received.
  const std::string& Bytes() const { return bytes_; }
  // Once done: moves the bytes out (for the cache write).
  std::string TakeBytes() { return std::move(bytes_); }
  bool HasConsoleCertificateHandler() const { return handler_ != nullptr; }

  // Stops the transfer if it still runs and waits for its thread.
  void Dispose();

 private:
  void Run();
  void Finish();
  static size_t OnData(char* data, size_t size, size_t count, void* self);
  static int OnProgress(void* self, long long, long long, long long, long long);

  std::string url_;
  ImageLoadingSettings settings_;
  std::unique_ptr<ConsoleCertificateHandler> handler_;
  std::atomic<bool> done_{false};
  std::atomic<bool> abort_{false};
  bool tooLarge_ = false;  // transfer thread only
  ui::TexturePtr texture_;
  std::optional<std::string> error_;
  std::string bytes_;
  std::thread thread_;
};

}  // namespace kx::ResourceLoading
