// Every screen of the gallery in all sixteen languages: no text may overflow
// its box or fall back to the missing-glyph box. And the check itself
// catches both faults.
#include "app/shell/screen_gallery.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/headless_driver.h"
#include "platform/ui/layout/canvas.h"
#include "platform/ui/layout/rect_transform.h"
#include "platform/ui/render/headless_screen.h"
#include "platform/ui/render/image_codec.h"
#include "platform/ui/templates/template_library.h"
#include "platform/ui/widgets/text.h"
#include "testing/temp_dir.h"

namespace kx::shell {
namespace {

TEST(ScreenGalleryTest, EveryScreenFitsInEveryLanguage) {
  std::vector<std::string> errors;
  const std::vector<GallerySample> samples = LoadGallerySamples(DefaultGalleryFolder(), errors);
  EXPECT_TRUE(errors.empty()) << errors.front();
  ASSERT_FALSE(samples.empty());
  ASSERT_EQ(GalleryLanguages().size(), 16u);
  std::string faults;
  for (const std::string& language : GalleryLanguages()) {
    for (const GalleryPage& page : RunScreenGallery(samples, language, "")) {
      if (!page.error.empty()) faults += language + " " + page.sample + ": " + page.error + "\n";
      for (const auto& p : page.problems) {
        faults += language + " " + page.sample + ": " + p.element + " \"" + p.text + "\" " + p.problem + "\n";
      }
    }
  }
  EXPECT_TRUE(faults.empty()) << faults;
}

std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

ui::RgbaImage ReadPicture(const std::filesystem::path& path) {
  ui::RgbaImage image;
  std::string error;
  EXPECT_TRUE(ui::DecodeImage(ReadBytes(path), image, error)) << path << ": " << error;
  return image;
}

// Whether `color` (RGB) is drawn somewhere in `picture`, give or take a
// rounding step.
bool Shows(const ui::RgbaImage& picture, const uint8_t* color) {
  for (size_t i = 0; i + 3 < picture.pixels.size(); i += 4) {
    if (std::abs(picture.pixels[i] - color[0]) <= 2 && std::abs(picture.pixels[i + 1] - color[1]) <= 2 &&
        std::abs(picture.pixels[i + 2] - color[2]) <= 2)
      return true;
  }
  return false;
}

// A recap fades in over the transition, after a popup page that the gallery
// had to close: its opaque victory art must be pictured at its own colour,
// not dimmed by a fade still under way or by a layer left shown.
TEST(ScreenGalleryTest, ARecapIsPicturedAtFullBrightness) {
  std::vector<std::string> errors;
  std::vector<GallerySample> samples;
  for (GallerySample& sample : LoadGallerySamples(DefaultGalleryFolder(), errors)) {
    if (sample.name == "debug_environment" || sample.name == "older_recap_halvo") samples.push_back(sample);
  }
  ASSERT_EQ(samples.size(), 2u);
  kx::testing::TempDir out;
  for (const GalleryPage& page : RunScreenGallery(samples, "en", out.str())) EXPECT_EQ(page.error, "") << page.sample;

  const ui::RgbaImage art = ReadPicture(std::filesystem::path(ui::TemplateLibrary::Default().assetsFolder()) /
                                        "images/older_games/recap/victory.png");
  ASSERT_FALSE(art.empty());
  // The middle of the banner is opaque.
  const size_t middle = (static_cast<size_t>(art.height / 2) * static_cast<size_t>(art.width) +
                         static_cast<size_t>(art.width / 2)) * 4;
  ASSERT_EQ(art.pixels[middle + 3], 255);
  const ui::RgbaImage page = ReadPicture(out.path() / "older_recap_halvo.png");
  EXPECT_TRUE(Shows(page, &art.pixels[middle]))
      << "the banner's colour " << int(art.pixels[middle]) << "," << int(art.pixels[middle + 1]) << ","
      << int(art.pixels[middle + 2]) << " is not on the page";
}

// Pictures decode in real time while a page's frames run on the virtual
// clock; a page taken too early shows a blank white box where they go.
TEST(ScreenGalleryTest, PagesShowTheirPicturesRatherThanBlankBoxes) {
  std::vector<std::string> errors;
  std::vector<GallerySample> samples;
  for (GallerySample& s : LoadGallerySamples(DefaultGalleryFolder(), errors)) {
    if (s.name == "console_in_game" || s.name == "console_profile") samples.push_back(std::move(s));
  }
  ASSERT_EQ(samples.size(), 2u);
  kx::testing::TempDir out;
  for (const GalleryPage& page : RunScreenGallery(samples, "en", out.path().string())) EXPECT_EQ(page.error, "") << page.sample;
  struct Box {
    const char* page;
    int x0, y0, x1, y1;  // screen pixels, from the top left
  };
  // The middle of the coach picture, and the dancer card's portrait.
  for (const Box& box : {Box{"console_in_game", 300, 500, 780, 1300}, Box{"console_profile", 170, 270, 290, 390}}) {
    SCOPED_TRACE(box.page);
    ui::RgbaImage image;
    std::string error;
    ASSERT_TRUE(ui::ReadImageFile((out.path() / (std::string(box.page) + ".png")).string(), image, error)) << error;
    int white = 0;
    int all = 0;
    for (int y = box.y0; y < box.y1; y += 4) {
      for (int x = box.x0; x < box.x1; x += 4) {
        const auto p = image.at(x, y);
        white += p.r == 255 && p.g == 255 && p.b == 255;
        ++all;
      }
    }
    EXPECT_LT(white * 4, all) << white << " of " << all << " sampled pixels are plain white";
  }
}

TEST(ScreenGalleryTest, TheCheckFindsAnOverflowAndAMissingGlyph) {
  Engine engine;
  HeadlessDriver driver(engine);
  ui::HeadlessScreen screen(1080, 2340);
  ui::Canvas* canvas = ui::CreateCanvas("Fit");
  auto addText = [&](const char* name, const std::string& text, float width, float height) {
    Element* e = ui::CreateUiElement(canvas->element(), name);
    ui::RectOf(e)->SetSizeDelta({width, height});
    auto* t = e->AddComponent<ui::Text>();
    t->SetFontSize(40);
    t->SetText(text);
    return e;
  };
  addText("Fits", "OK", 400, 80);
  addText("TooWide", "Continuer sans se connecter", 200, 60);
  addText("TooTall", "one two three four five six seven eight", 200, 60);
  addText("Box", "A\xF3\xBF\xBF\xBD", 400, 80);  // U+FFFFD, private use: no font has it
  driver.Step();
  ui::Canvas::ForceUpdateCanvases();
  const auto problems = ui::FindTextProblems(canvas->element());
  std::vector<std::string> seen;
  for (const auto& p : problems) seen.push_back(p.element + ": " + p.problem.substr(0, p.problem.find(" (")));
  EXPECT_EQ(seen, (std::vector<std::string>{"Fit/TooWide: overflows its box", "Fit/TooTall: overflows its box",
                                            "Fit/Box: has no glyph for U+FFFFD"}));
}

}  // namespace
}  // namespace kx::shell
