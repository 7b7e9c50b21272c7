#include "platform/text/font_settings.h"

#include <string_view>

#include "platform/build_settings.h"
#include "platform/device/installed_data.h"

namespace kx::text {

FontSettings FontSettings::Defaults() {
  FontSettings settings;
  // An installed app brings its own copies of the fonts.
  if (const std::string installed = platform::InstalledDataFolder(); !installed.empty()) {
    settings.fontFolders.push_back(installed + "/fonts");
  }
  std::string_view folders = kx::build::KX_FONT_FOLDERS;
  while (!folders.empty()) {
    const size_t cut = folders.find(';');
    std::string_view folder = folders.substr(0, cut);
    if (!folder.empty()) settings.fontFolders.emplace_back(folder);
    if (cut == std::string_view::npos) break;
    folders.remove_prefix(cut + 1);
  }
  settings.families = {
      {"DejaVu Sans", "DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf",
       "DejaVuSans-BoldOblique.ttf", 0},
      // The collection's first face is the Japanese one; its glyphs cover
      // Hangul and the Chinese ideographs as well.
      {"Noto Sans CJK", "NotoSansCJK-Regular.ttc", "NotoSansCJK-Bold.ttc", "", "", 0},
  };
  return settings;
}

}  // namespace kx::text
