// links: kx_platform_ui
// seeds: assets/images/Flags
// Arbitrary bytes as a downloaded picture. Decoding either fails with a
// reason or gives a picture within the size limits whose pixel buffer holds
// exactly its width times its height.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/ui/render/image_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes(data, data + size);
  kx::ui::RgbaImage image;
  std::string error;
  if (!kx::ui::DecodeImage(bytes, image, error)) {
    if (error.empty() || !image.empty()) std::abort();
    return 0;
  }
  if (image.empty() || image.width > 16384 || image.height > 16384) std::abort();
  const uint64_t pixels = static_cast<uint64_t>(image.width) * static_cast<uint64_t>(image.height);
  if (pixels > 32ull * 1024 * 1024 || image.pixels.size() != pixels * 4) std::abort();
  (void)image.at(image.width - 1, image.height - 1);
  return 0;
}
