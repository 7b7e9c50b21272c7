/*
 * Renders small JSON layouts through the gallery and reads the pictures back to check single
 * pixels. Each test writes its layouts to one temporary folder, points a template library at it
 * and lets the gallery write PNG files to a second one. The layouts have to be on disk before the
 * library is used. A broken template must be reported without stopping the others, and a layer
 * that starts transparent must be visible in its picture.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/log/log.h"
#include "platform/ui/gallery/gallery.h"
#include "platform/ui/render/image_codec.h"
#include "platform/ui/templates/template_library.h"
#include "testing/temp_dir.h"

namespace kx::ui {
namespace {

// The folders come first because ofstream does not create them. The stream is a temporary, so the
// file is flushed and closed when the statement ends.
void Write(const std::filesystem::path& file, const std::string& text) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

TEST(Gallery, WritesOnePictureForEveryTemplateAndSkipsBrokenOnes) {
  kx::testing::TempDir assets;
  kx::testing::TempDir out;
  Write(assets.path() / "layouts" / "red_card.json",
        R"({"name": "RedCard", "rect": {"anchors": "center", "size": [400, 300]},
            "components": [{"type": "Image", "color": "#ff0000"}]})");
  Write(assets.path() / "layouts" / "broken.json", R"({"name": "Broken", "components": [{"type": "NoSuchThing"}]})");
  Write(assets.path() / "layouts" / "animators" / "fade.json", "{}");  // not a template
  Write(assets.path() / "layouts" / "notes.txt", "not a template either");

  TemplateLibrarySettings settings;
  settings.assetsFolder = assets.str();
  TemplateLibrary library(settings);
  // Templates go by their file name, red_card, not by the RedCard inside the JSON. The broken one
  // is still listed and fails only when the gallery runs; the animators subfolder and the text
  // file are left out.
  EXPECT_EQ(ListTemplates(library), (std::vector<std::string>{"broken", "red_card"}));

  log::LogCapture capture;
  // Nothing has created the shots folder yet, so the gallery has to.
  const GalleryResult result = RunGallery(library, (out.path() / "shots").string());
  EXPECT_EQ(result.written, (std::vector<std::string>{"red_card"}));
  EXPECT_EQ(result.failed, (std::vector<std::string>{"broken"}));
  EXPECT_TRUE(capture.Contains("broken skipped"));

  RgbaImage shot;
  std::string error;
  ASSERT_TRUE(ReadImageFile((out.path() / "shots" / "red_card.png").string(), shot, error)) << error;
  EXPECT_EQ(shot.width, 1080);
  EXPECT_EQ(shot.height, 2340);
  // The middle of the 1080 x 2340 picture. The 400 x 300 card around it covers x 340 to 740 and y
  // 1020 to 1320, so the corner pixel below lies well outside.
  const auto centre = shot.at(540, 1170);
  EXPECT_EQ(centre.r, 255);
  EXPECT_EQ(centre.g, 0);
  const auto corner = shot.at(10, 10);  // the theme's background, not the card
  EXPECT_LT(corner.r, 100);
  EXPECT_FALSE(std::filesystem::exists(out.path() / "shots" / "broken.png"));
}

// A popup layer waits hidden for the logic to fade it in; the gallery has to
// bring it in or its picture is empty.
TEST(Gallery, ShowsLayersThatStartHidden) {
  kx::testing::TempDir assets;
  kx::testing::TempDir out;
  // Hidden holds alpha at 0, and its one transition needs FadeIn to be true. Unrelated appears in
  // no condition.
  Write(assets.path() / "layouts" / "animators" / "appear.json",
        R"({"parameters": [{"name": "FadeIn", "type": "bool"}, {"name": "Unrelated", "type": "bool"}],
            "defaultState": "Hidden",
            "states": [{"name": "Hidden", "tracks": [{"property": "alpha", "keys": [[0, 0]]}]},
                       {"name": "Shown", "tracks": [{"property": "alpha", "keys": [[0.4, 1]]}]}],
            "transitions": [{"from": "Hidden", "to": "Shown", "conditions": [["FadeIn", "true"]]}]})");
  // The Animator sits on the parent, so its alpha hides the Card child as well.
  Write(assets.path() / "layouts" / "green_popup.json",
        R"({"name": "GreenPopup", "rect": {"anchors": "stretch"},
            "components": [{"type": "Animator", "controller": "appear"}],
            "children": [{"name": "Card", "rect": {"anchors": "center", "size": [400, 300]},
                          "components": [{"type": "Image", "color": "#00ff00"}]}]})");
  TemplateLibrarySettings settings;
  settings.assetsFolder = assets.str();
  TemplateLibrary library(settings);
  ASSERT_TRUE(RunGallery(library, out.str()).ok());
  RgbaImage shot;
  std::string error;
  ASSERT_TRUE(ReadImageFile((out.path() / "green_popup.png").string(), shot, error)) << error;
  const auto centre = shot.at(540, 1170);
  // Full green without red means the 0.4 s fade had ended; a half-faded card would be darker.
  EXPECT_EQ(centre.g, 255);
  EXPECT_EQ(centre.r, 0);
}

}  // namespace
}  // namespace kx::ui
