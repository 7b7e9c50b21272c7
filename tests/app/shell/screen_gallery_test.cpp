// Every screen of the gallery in all sixteen languages: no text may overflow
// its box or fall back to the missing-glyph box. And the check itself
// catches both faults.
#include "app/shell/screen_gallery.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/engine/engine.h"
#include "platform/engine/headless_driver.h"
#include "platform/ui/layout/canvas.h"
#include "platform/ui/layout/rect_transform.h"
#include "platform/ui/render/headless_screen.h"
#include "platform/ui/widgets/text.h"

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
