// kx-gallery [--assets DIR] OUTPUT_DIR
// Writes OUTPUT_DIR/<template>.png for every template of <assets>/layouts/.
// Exits 1 when a template could not be drawn, 2 on a bad command line.
// Only the engine's components are registered here: templates holding the
// app's components are drawn by `kinexa-controller --headless --gallery DIR`.
#include <cstdio>
#include <string>

#include "platform/ui/templates/assets_folder.h"
#include "platform/ui/gallery/gallery.h"
#include "platform/ui/templates/template_library.h"

int main(int argc, char** argv) {
  std::string assets;
  std::string output;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--assets" && i + 1 < argc) {
      assets = argv[++i];
    } else if (a == "--help" || a == "-h") {
      std::printf("usage: kx-gallery [--assets DIR] OUTPUT_DIR\n");
      return 0;
    } else if (output.empty() && !a.empty() && a[0] != '-') {
      output = a;
    } else {
      std::fprintf(stderr, "kx-gallery: unexpected argument %s\nusage: kx-gallery [--assets DIR] OUTPUT_DIR\n",
                   a.c_str());
      return 2;
    }
  }
  if (output.empty()) {
    std::fprintf(stderr, "usage: kx-gallery [--assets DIR] OUTPUT_DIR\n");
    return 2;
  }
  if (!assets.empty()) kx::ui::SetAssetsFolder(assets);
  kx::ui::TemplateLibrary library;
  const kx::ui::GalleryResult result = kx::ui::RunGallery(library, output);
  std::printf("%zu written, %zu failed\n", result.written.size(), result.failed.size());
  return result.ok() ? 0 : 1;
}
