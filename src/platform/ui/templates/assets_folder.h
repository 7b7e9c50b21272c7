// Where the app's assets (layouts, pictures) are read from at run time:
//   1. the folder given to SetAssetsFolder (the host, a test),
//   2. else the KX_ASSETS_FOLDER environment variable,
//   3. else an "assets" folder next to the executable, or the installed
//      app's <prefix>/share/kinexa-controller/assets (from the executable's
//      own place, so a moved prefix still works),
//   4. else the KX_UI_ASSETS_DIR build setting (the build folder's assets/,
//      drawn pictures and sounds beside links to the source's layouts and
//      strings, so builds run from their build folder without installing).
#pragma once

#include <string>

namespace kx::ui {

std::string AssetsFolder();
// Empty: back to the search above.
void SetAssetsFolder(std::string folder);

}  // namespace kx::ui
