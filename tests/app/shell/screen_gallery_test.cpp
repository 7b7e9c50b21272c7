// Every screen of the gallery in all sixteen languages: no text may overflow
// its box or fall back to the missing-glyph box. And the check itself
// catches both faults.
#include "app/shell/screen_gallery.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/headless_driver.h"
#include "platform/ui/layout/canvas.h"
#include "platform/ui/layout/rect_transform.h"
#include "platform/ui/render/headless_screen.h"
#include "platform/ui/render/image_codec.h"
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
