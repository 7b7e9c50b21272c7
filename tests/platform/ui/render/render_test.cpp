#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <filesystem>

#include "platform/log/log.h"
#include "platform/text/text_measurer.h"
#include "platform/ui/render/headless_screen.h"
#include "platform/ui/ui_fixture.h"
#include "testing/build_paths.h"

namespace kx::ui::testing {
namespace {

// Screenshots are kept in the build folder for a look.
std::string ShotPath(const std::string& name) {
  const std::filesystem::path dir = std::filesystem::path(kx::testing::BinaryDir()) / "ui_screenshots";
  std::filesystem::create_directories(dir);
  return (dir / name).string();
}

struct Region {
  int x0, y0, x1, y1;  // image pixels, rows from the top, half-open
};

int CountPixels(const RgbaImage& image, Region r, bool (*match)(RgbaImage::Pixel)) {
  int n = 0;
  for (int y = r.y0; y < r.y1; ++y)
    for (int x = r.x0; x < r.x1; ++x) n += match(image.at(x, y)) ? 1 : 0;
  return n;
}

bool Near(RgbaImage::Pixel p, Color c, int tolerance = 6) {
  return std::abs(p.r - c.r8()) <= tolerance && std::abs(p.g - c.g8()) <= tolerance &&
         std::abs(p.b - c.b8()) <= tolerance;
}

class RenderTest : public UiTest {
 protected:
  // A small screen keeps the software renderer quick: 540 x 1170 (scale 0.5).
  RenderTest() : screen(540, 1170) {}
  HeadlessScreen screen;
};

TEST_F(RenderTest, PanelAndTextLandWhereTheyShould) {
  root()->AddComponent<Image>()->SetColor(Palette::background);
  // Panel: 600 x 400 units at the centre = 300 x 200 pixels, rows 485..685.
  RectTransform* panel = Box(root(), "Panel", {0, 0}, {600, 400});
  auto* image = panel->element()->AddComponent<Image>();
  image->SetSprite(Theme::FindSprite("panel"));
  image->type = ImageType::Sliced;
  image->SetColor(Palette::accent);
  // A text in the lower half of the screen, away from the panel.
  RectTransform* label = Box(root(), "Label", {0, -700}, {900, 160});
  auto* text = label->element()->AddComponent<Text>();
  text->SetText("Dance");
  text->SetFontSize(120);
  text->alignment = TextAnchor::MiddleCenter;
  text->SetColor(Color::white());

  const RgbaImage shot = screen.Capture();
  ASSERT_FALSE(shot.empty());
  ASSERT_TRUE(screen.SaveScreenshot(ShotPath("panel_and_text.png")));

  // Inside the panel (away from its rounded corners): magenta.
  EXPECT_TRUE(Near(shot.at(270, 585), Palette::accent));
  EXPECT_TRUE(Near(shot.at(130, 500), Palette::accent));
  // The very corner of the panel's box is cut by the rounding.
  EXPECT_TRUE(Near(shot.at(121, 486), Palette::background, 10));
  // Just outside: the background.
  EXPECT_TRUE(Near(shot.at(110, 585), Palette::background));
  EXPECT_TRUE(Near(shot.at(270, 480), Palette::background));

  // The text: a band of 900 x 160 units centred 700 units below the
  // middle, i.e. pixels x 45..495, rows 895..975. Letters of 60 pixels:
  // plenty of white inside, none outside.
  auto white = [](RgbaImage::Pixel p) { return p.r > 200 && p.g > 200 && p.b > 200; };
  const int inside = CountPixels(shot, {45, 895, 495, 975}, white);
  EXPECT_GT(inside, 800);
  EXPECT_EQ(CountPixels(shot, {0, 700, 540, 880}, white), 0);
  EXPECT_EQ(CountPixels(shot, {0, 990, 540, 1170}, white), 0);
  // Centred: as much ink left of the middle as right of it, roughly.
  const int left = CountPixels(shot, {45, 895, 270, 975}, white);
  const int right = CountPixels(shot, {270, 895, 495, 975}, white);
  EXPECT_NEAR(static_cast<double>(left) / inside, 0.5, 0.15);
  EXPECT_GT(right, 0);
}

TEST_F(RenderTest, EastAsianCharactersComeFromTheFallbackFont) {
  root()->AddComponent<Image>()->SetColor(Color::black());
  RectTransform* line = Box(root(), "Line", {0, 0}, {1000, 200});
  auto* text = line->element()->AddComponent<Text>();
  text->SetText("Hi 世界 안녕");
  text->SetFontSize(120);
  text->alignment = TextAnchor::MiddleLeft;
  const RgbaImage shot = screen.Capture();
  ASSERT_TRUE(screen.SaveScreenshot(ShotPath("fallback_fonts.png")));
  // Where the measurer puts each part, the renderer draws ink (boxes for
  // missing glyphs would be thin outlines; the ideographs are dense).
  auto white = [](RgbaImage::Pixel p) { return p.r > 200; };
  const float hi = text::MeasureTextWidth("Hi ", text->style()) / 2;   // pixels
  const float cjk = text::MeasureTextWidth("世界", text->style()) / 2;
  const int x0 = 20;  // the line's left edge in pixels
  const int inkLatin = CountPixels(shot, {x0, 545, x0 + static_cast<int>(hi), 625}, white);
  const int inkCjk = CountPixels(shot, {x0 + static_cast<int>(hi), 545, x0 + static_cast<int>(hi + cjk), 625}, white);
  EXPECT_GT(inkLatin, 200);
  EXPECT_GT(inkCjk, 600);
}

TEST_F(RenderTest, GroupAlphaTintAndRichTextColours) {
  root()->AddComponent<Image>()->SetColor(Color::black());
  RectTransform* box = Box(root(), "Box", {0, 800}, {400, 200});
  box->element()->AddComponent<Image>()->SetColor(Color(1, 1, 1));
  box->element()->AddComponent<CanvasGroup>()->alpha = 0.5f;
  RectTransform* inner = Box(box->element(), "Inner", {0, 0}, {100, 100});
  inner->element()->AddComponent<Image>()->SetColor(Color(0, 0, 1));
  inner->element()->AddComponent<CanvasGroup>()->alpha = 0.5f;  // 0.25 in all

  RectTransform* line = Box(root(), "Line", {0, -600}, {1000, 200});
  auto* text = line->element()->AddComponent<Text>();
  text->SetText("<color=#ff0000>RRRR</color> <color=#00ff00>GGGG</color>");
  text->SetFontSize(140);
  text->alignment = TextAnchor::MiddleCenter;
  text->SetFontStyle(FontStyle::Bold);

  const RgbaImage shot = screen.Capture();
  ASSERT_TRUE(screen.SaveScreenshot(ShotPath("alpha_and_colours.png")));
  // White at half over black, then blue at a quarter over that grey.
  const RgbaImage::Pixel grey = shot.at(190, 150);
  EXPECT_NEAR(grey.r, 128, 3);
  const RgbaImage::Pixel blueish = shot.at(270, 185);
  EXPECT_NEAR(blueish.r, 96, 4);
  EXPECT_NEAR(blueish.b, 160, 4);

  // Red letters on the left half of the line, green on the right.
  auto red = [](RgbaImage::Pixel p) { return p.r > 180 && p.g < 60 && p.b < 60; };
  auto green = [](RgbaImage::Pixel p) { return p.g > 180 && p.r < 60 && p.b < 60; };
  const Region leftHalf{20, 835, 270, 935};
  const Region rightHalf{270, 835, 520, 935};
  EXPECT_GT(CountPixels(shot, leftHalf, red), 300);
  EXPECT_EQ(CountPixels(shot, leftHalf, green), 0);
  EXPECT_GT(CountPixels(shot, rightHalf, green), 300);
  EXPECT_EQ(CountPixels(shot, rightHalf, red), 0);
}

TEST_F(RenderTest, MeshesAndMasks) {
  root()->AddComponent<Image>()->SetColor(Color::black());
  // A triangle over the lower-left quarter of a 400 x 400 box.
  RectTransform* box = Box(root(), "Mesh", {0, 0}, {400, 400});
  auto* mesh = box->element()->AddComponent<MeshGraphic>();
  const Color cyan = Palette::accentCyan;
  mesh->AddVertex({-200, -200}, cyan);
  mesh->AddVertex({-200, 200}, cyan);
  mesh->AddVertex({200, -200}, cyan);
  mesh->AddTriangle(0, 1, 2);

  // A mask showing only the left half of a wide bar.
  RectTransform* viewport = Box(root(), "Viewport", {-200, -700}, {400, 100});
  viewport->element()->AddComponent<RectMask>();
  RectTransform* bar = Box(viewport->element(), "Bar", {200, 0}, {800, 100});
  bar->element()->AddComponent<Image>()->SetColor(Color(1, 0, 0));

  const RgbaImage shot = screen.Capture();
  ASSERT_TRUE(screen.SaveScreenshot(ShotPath("mesh_and_mask.png")));
  // Box: pixels x 170..370, rows 485..685. Lower-left half is cyan.
  EXPECT_TRUE(Near(shot.at(185, 670), cyan, 8));
  EXPECT_TRUE(Near(shot.at(355, 500), Color::black(), 8));
  // Viewport: x 70..270 (units -400..0), rows 910..960. The bar spans
  // x 70..470 but shows only inside.
  EXPECT_TRUE(Near(shot.at(250, 935), Color(1, 0, 0)));
  EXPECT_TRUE(Near(shot.at(300, 935), Color::black()));
}

TEST_F(RenderTest, TexturesLinesAndFills) {
  root()->AddComponent<Image>()->SetColor(Color::black());
  // A 2 x 2 texture: red, green on the top row; blue, white below. Showing
  // only its upper-right quarter (uv y-up) fills the rectangle with green.
  TexturePtr quad = Texture::FromRgba(2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255});
  quad->filterMode = FilterMode::Point;
  RectTransform* raw = Box(root(), "Raw", {-300, 600}, {200, 200});
  auto* rawImage = raw->element()->AddComponent<RawImage>();
  rawImage->SetTexture(quad);
  rawImage->uvRect = Rect(0.5f, 0.5f, 0.5f, 0.5f);
  RectTransform* whole = Box(root(), "Whole", {300, 600}, {200, 200});
  whole->element()->AddComponent<RawImage>()->SetTexture(quad);

  // A horizontal magenta line, 40 units thick, across the middle.
  RectTransform* lineRect = Box(root(), "Line", {0, 0}, {800, 100});
  auto* line = lineRect->element()->AddComponent<LineRenderer>();
  line->SetColor(Palette::accent);
  line->SetLineWidth(40);
  line->SetPoints({{-400, 0}, {0, 0}, {400, 0}});

  // A bar filled to a quarter from the left.
  RectTransform* barRect = Box(root(), "Bar", {0, -600}, {800, 100});
  auto* bar = barRect->element()->AddComponent<Image>();
  bar->SetColor(Palette::accentCyan);
  bar->type = ImageType::Filled;
  bar->fillAmount = 0.25f;

  const RgbaImage shot = screen.Capture();
  ASSERT_TRUE(screen.SaveScreenshot(ShotPath("textures_lines_fills.png")));
  // Raw: pixels x 70..170, rows 235..335.
  EXPECT_TRUE(Near(shot.at(120, 285), Color(0, 1, 0)));
  // Whole texture: x 370..470; top-left red, bottom-right white.
  EXPECT_TRUE(Near(shot.at(385, 250), Color(1, 0, 0)));
  EXPECT_TRUE(Near(shot.at(455, 320), Color(1, 1, 1)));
  // Line: 20 pixels thick around row 585.
  EXPECT_TRUE(Near(shot.at(100, 585), Palette::accent));
  EXPECT_TRUE(Near(shot.at(270, 580), Palette::accent));
  EXPECT_TRUE(Near(shot.at(270, 600), Color::black()));
  // Fill: x 70..470 in full; the first quarter (to 170) only.
  EXPECT_TRUE(Near(shot.at(150, 885), Palette::accentCyan));
  EXPECT_TRUE(Near(shot.at(200, 885), Color::black()));
}

TEST(HeadlessSdl, VideoStartsWithoutADisplay) {
  ASSERT_TRUE(InitSdlWithoutDisplay(SDL_INIT_VIDEO | SDL_INIT_EVENTS));
  EXPECT_NE(SDL_WasInit(SDL_INIT_VIDEO), 0u);
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

TEST(HeadlessNotch, SafeAreaInUnits) {
  Engine engine;
  HeadlessScreen screen(1080, 2340, SafeAreaInsets{120, 60, 0, 0});
  Canvas* canvas = CreateCanvas("Canvas");
  EXPECT_EQ(Screen::safeArea(), Rect(0, 60, 1080, 2340 - 180));
  Screen::SetSize(540, 1170);
  // The insets stay in pixels; the canvas sees them in its units.
  EXPECT_EQ(Screen::safeArea(), Rect(0, 60, 540, 1170 - 180));
  const Rect units = canvas->safeAreaInUnits();
  EXPECT_NEAR(units.y, 120, 0.01f);
  EXPECT_NEAR(units.height, 2340 - 360, 0.01f);
}

TEST_F(RenderTest, SampleTemplatesLookRight) {
  TemplateLibrary library({std::string(kx::testing::BinaryDir()) + "/assets"});
  Element* panel = library.Instantiate("sample_panel", root());
  ASSERT_NE(panel, nullptr) << library.lastError();
  driver.Step();
  driver.Step();
  const RgbaImage shot = screen.Capture();
  ASSERT_TRUE(screen.SaveScreenshot(ShotPath("sample_panel.png")));

  // The card fills the middle; the Play button (magenta) and the Settings
  // button (cyan) sit at its bottom, one above the other.
  RectTransform* play = RectOf(panel->FindPath("Card/PlayButton"));
  RectTransform* settings = RectOf(panel->FindPath("Card/SettingsButton"));
  ASSERT_NE(play, nullptr);
  ASSERT_NE(settings, nullptr);
  const Rect p = play->worldRect();
  const Rect s = settings->worldRect();
  EXPECT_GT(p.yMin(), s.yMax());
  EXPECT_NEAR(p.height, 64, 0.5f);
  auto pixelAt = [&](Vector2 screenPoint) {
    return shot.at(static_cast<int>(screenPoint.x), 1170 - 1 - static_cast<int>(screenPoint.y));
  };
  // Sample beside the label, inside the pill.
  EXPECT_TRUE(Near(pixelAt({p.x + 40, p.center().y}), Palette::accent, 10));
  EXPECT_TRUE(Near(pixelAt({s.x + 40, s.center().y}), Palette::accentCyan, 10));
  EXPECT_TRUE(Near(pixelAt({5, 5}), Palette::background, 6));

  // A popup over it: the screen behind is dimmed, the frame is on top.
  Element* popup = library.Instantiate("popup_frame", root());
  ASSERT_NE(popup, nullptr) << library.lastError();
  popup->FindPath("Frame/Title")->GetComponent<Text>()->SetText("Connection");
  Element* container = popup->FindPath("Frame/Container");
  RectTransform* message = Box(container, "Message", {0.05f, 0.45f}, {0.95f, 0.95f}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  auto* text = message->element()->AddComponent<Text>();
  text->SetText("Make sure your phone and your console are on the <color=accentCyan>same network</color>.");
  text->SetFontSize(FontSizes::body);
  text->alignment = TextAnchor::MiddleCenter;
  text->SetColor(Palette::textMuted);
  Element* ok = library.Instantiate("sample_button", container);
  ASSERT_NE(ok, nullptr);
  RectOf(ok)->SetAnchors({0.5f, 0}, {0.5f, 0});
  RectOf(ok)->SetPivot({0.5f, 0});
  RectOf(ok)->SetAnchoredPosition({0, 24});
  ok->FindPath("Label")->GetComponent<Text>()->SetText("Try again");
  Animator* fade = popup->GetComponent<Animator>();
  EXPECT_TRUE(fade->IsInState("Fade_Idle"));
  fade->SetBool("FadeIn", true);
  driver.StepSeconds(0.5);
  EXPECT_TRUE(fade->IsInState("Fade_Visible"));
  const RgbaImage dimmed = screen.Capture();
  ASSERT_TRUE(screen.SaveScreenshot(ShotPath("popup_frame.png")));
  // The background behind the popup is darker than before; the frame's own
  // colour shows in its middle.
  const RgbaImage::Pixel before = pixelAt({5, 5});
  const RgbaImage::Pixel after = dimmed.at(5, 1170 - 1 - 5);
  EXPECT_LT(after.r + after.g + after.b, before.r + before.g + before.b);
  const Rect frame = RectOf(popup->FindPath("Frame"))->worldRect();
  EXPECT_TRUE(Near(dimmed.at(static_cast<int>(frame.x + 12), 1170 - 1 - static_cast<int>(frame.center().y)),
                   Palette::panelRaised, 8));
}

}  // namespace
}  // namespace kx::ui::testing
