// Which font files the interface uses and where to find them. The measurement
// and the renderer read the same settings so that both set a character in the
// same file.
#pragma once

#include <string>
#include <vector>

namespace kx::text {

// One family of the fallback chain. A style whose file is empty or cannot be
// found is made from the nearest file that exists (bold and slant added by
// the renderer), down to the regular file.
struct FontFamily {
  std::string name;  // for log lines
  std::string regular;
  std::string bold;
  std::string italic;
  std::string boldItalic;
  int faceIndex = 0;  // face inside a collection file (.ttc)
};

struct FontSettings {
  // Searched in order; the first folder holding a file wins. A family file
  // given as an absolute path is used as it is.
  std::vector<std::string> fontFolders;
  // The fallback chain: each character is set in the first family that has
  // a glyph for it.
  std::vector<FontFamily> families;

  // DejaVu Sans for Latin, Greek and Cyrillic, then Noto Sans CJK for
  // Japanese, Korean and Chinese, in the installed app's own fonts folder
  // (installed_data.h) and then the folders of the KX_FONT_FOLDERS build
  // setting.
  static FontSettings Defaults();
};

}  // namespace kx::text
