// Limits and sources of the image load routine; tests shorten or redirect
// them.
#pragma once

#include <cstdint>
#include <string>

#include "platform/build_settings.h"

namespace kx::ResourceLoading {

struct ImageLoadingSettings {
  // Answers larger than this are refused (the load fails).
  int64_t maxDownloadBytes = 16 * 1024 * 1024;
  int connectTimeoutMs = 15000;
  // The whole download, connection included.
  int transferTimeoutMs = 60000;
  // Opens a console certificate sent as a PKCS#12 bundle; agreed with the
  // consoles, shared with the console link.
  std::string certificateImportPassword = build::KX_CERT_IMPORT_PASSWORD;
  // Where "local://" pictures are read from; empty: the "images" folder of
  // the app's assets.
  std::string builtInImagesFolder;
};

}  // namespace kx::ResourceLoading
