// The template gallery: a picture of every designer template on its own, for
// reviewing layouts without running the app (`kinexa-controller --headless
// --gallery DIR`, and the kx-gallery tool).
//
// Each template of <assets>/layouts/ (every .json file directly in it) is
// instantiated under a canvas of phone size (1080 x 2340 unless told
// otherwise) on the theme's background, given a few frames to start and lay
// out, and written to DIR/<template>.png by the headless screen. A template
// that fails to load is logged and skipped; the others are still written.
//
// Layers that start hidden and wait for the logic to show them (a popup's
// fade, the screen transition) would be pictured as nothing, so the gallery
// plays the part of the logic: every animator of the copy that has one of
// the showParameters gets it set (bool true, or the trigger fired), and the
// picture is taken once the copy has stopped moving (settle.h).
//
// Runs on the current engine (making one, with its own headless driver, when
// there is none). The gallery's canvas sorts above every other one, so other
// roots of the engine do not show.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/gallery/settle.h"
#include "platform/ui/render/screen.h"

namespace kx::ui {

class TemplateLibrary;

struct GallerySettings {
  int width = 1080;
  int height = 2340;
  SafeAreaInsets safeAreaInsets;
  // How long the copy may take to come to rest before its picture.
  SettleLimits settle;
  // Parameters that bring a hidden layer in, set on every animator that has
  // them.
  std::vector<std::string> showParameters = {"FadeIn", "ShowTransition"};
};

struct GalleryResult {
  std::vector<std::string> written;  // template names, in name order
  std::vector<std::string> failed;
  bool ok() const { return failed.empty(); }
};

// The template names of <library.assetsFolder()>/<layouts folder>, sorted.
std::vector<std::string> ListTemplates(const TemplateLibrary& library, const std::string& layoutsFolder = "layouts");

GalleryResult RunGallery(TemplateLibrary& library, const std::string& outputDir, const GallerySettings& settings = {});

}  // namespace kx::ui
