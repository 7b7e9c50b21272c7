// The gallery of every screen and popup, in every language: `--gallery DIR
// [--lang CODE|all]`, and the text-fit check of the test suite.
//
// Each JSON file of <assets>/gallery/ is one page, filled with sample data:
//   {"show": "landing" | "settings" | "settingsFromGame" | "tutorial",
//    "args": {...}}   an application screen, as the app shows it (the
//       names are a table in screen_gallery.cpp, where new screens add
//       theirs);
//   {"message": {...}}   an interface message as the console sends it
//       (KX_PhoneUiSetupData ...), handed to the screen manager;
//   {"keyboard": {"isPassword": false}}   the console's keyboard request;
// with, optionally, "gameVersion" (the game the screen is built for, as a
// handshake gives it; none: an older game), "pairingCode" (shown in the
// header) and "profile" (a profile message, stored first).
// The page is shown in the real start scene (fresh for each language, no
// network), run on the virtual clock until it has finished appearing (every
// tween and animator of the screen manager at rest; settle.h) and its
// pictures have loaded (real time, at most pictureSeconds), then checked for
// texts that do not fit (text_fit.h) and, with a folder, written
// as <page>.png at the phone's size.
//
// Frame thread; each run makes its own engine (none may exist).
#pragma once

#include <string>
#include <vector>

#include "json/json.h"
#include "platform/ui/gallery/settle.h"
#include "platform/ui/gallery/text_fit.h"

namespace kx::shell {

struct GallerySample {
  std::string name;  // the file name without ".json"
  LightJSON::JSONPtr spec;
};

// The pages of `folder`, sorted by name; `errors` gets one line per file
// that is not a JSON object.
std::vector<GallerySample> LoadGallerySamples(const std::string& folder, std::vector<std::string>& errors);
// <assets>/gallery.
std::string DefaultGalleryFolder();

// The string table's sixteen languages, in its order, as --lang codes.
const std::vector<std::string>& GalleryLanguages();

struct GallerySettings {
  int width = 1080;
  int height = 2340;
  ui::SettleLimits settle;
  // Real seconds a page may wait for its pictures to load.
  double pictureSeconds = 10;
};

struct GalleryPage {
  std::string sample;
  // Why the page could not be shown or written (empty when it was).
  std::string error;
  std::vector<ui::TextProblem> problems;
};

// Every sample in `language`; pictures go to `outputDir` unless it is empty.
std::vector<GalleryPage> RunScreenGallery(const std::vector<GallerySample>& samples, const std::string& language,
                                          const std::string& outputDir, const GallerySettings& settings = {});

}  // namespace kx::shell
