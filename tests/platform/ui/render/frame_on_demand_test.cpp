/*
 * Checks that the screen draws a frame only when something changed, and that its quicker ways of
 * drawing look right. The fixture builds a small scene on a HeadlessScreen, whose drawn and
 * skipped counters tell whether Render() did any work. One test applies changes one after another
 * and compares each result with a frame drawn whole after Invalidate(). The other paints a list of
 * quads through the UI and again through SDL's software renderer, then compares the pixels around
 * each quad.
 */
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/render/headless_screen.h"
#include "platform/ui/ui_fixture.h"

namespace kx::ui::testing {
namespace {

// The largest difference of one channel between two frames of one size.
int LargestDifference(const RgbaImage& a, const RgbaImage& b) {
  // A size mismatch is reported without stopping the test, so the loop also ends at the shorter
  // image and never reads past it.
  EXPECT_EQ(a.pixels.size(), b.pixels.size());
  int largest = 0;
  for (size_t i = 0; i < a.pixels.size() && i < b.pixels.size(); ++i)
    largest = std::max(largest, std::abs(a.pixels[i] - b.pixels[i]));
  return largest;
}

// A 4 x 4 picture of distinct, partly translucent pixels.
TexturePtr Checker(bool opaque) {
  // The factors keep each channel within a byte without wrapping: the last pixel, i = 15, is 240,
  // 75, 0 with alpha 240, so no translucent pixel reaches 255.
  std::vector<uint8_t> rgba;
  for (int i = 0; i < 16; ++i) {
    rgba.insert(rgba.end(), {static_cast<uint8_t>(i * 16), static_cast<uint8_t>(255 - i * 12),
                             static_cast<uint8_t>((i % 3) * 100), static_cast<uint8_t>(opaque ? 255 : 60 + i * 12)});
  }
  return Texture::FromRgba(4, 4, std::move(rgba));
}

class FrameOnDemandTest : public UiTest {
 protected:
  FrameOnDemandTest() : screen(kScreenWidth, kScreenHeight) {
    root()->AddComponent<Image>()->SetColor(Color::Bytes(20, 30, 40));
    panel = Box(root(), "Panel", {0, 300}, {600, 400});
    panelImage = panel->element()->AddComponent<Image>();
    panelImage->SetColor(Color::Bytes(200, 40, 120));
    RectTransform* label = Box(root(), "Label", {0, -300}, {900, 160});
    text = label->element()->AddComponent<Text>();
    text->SetText("Dance");
    text->SetFontSize(100);
    RectTransform* picture = Box(root(), "Picture", {0, -700}, {256, 128});
    // Kept so that a test can later change the pixels in place, without touching the element that
    // shows them.
    texture = Checker(false);
    picture->element()->AddComponent<RawImage>()->SetTexture(texture);
  }

  // What the screen shows after Render(), against a frame drawn whole.
  void ExpectSameAsWholeFrame(const std::string& what) {
    // Has to be taken before Invalidate(): afterwards this image would be a whole frame as well
    // and the comparison would prove nothing.
    const RgbaImage shown = screen.Capture();
    screen.Invalidate();
    const RgbaImage whole = screen.Capture();
    EXPECT_EQ(LargestDifference(shown, whole), 0) << what;
  }

  HeadlessScreen screen;
  RectTransform* panel = nullptr;
  Image* panelImage = nullptr;
  Text* text = nullptr;
  TexturePtr texture;
};

TEST_F(FrameOnDemandTest, UnchangedFramesAreLeftAndEveryChangeDraws) {
  // The first call draws and the second finds nothing new. Render() returns true for a skipped
  // frame too, so only the counters tell them apart.
  ASSERT_TRUE(screen.Render());
  ASSERT_TRUE(screen.Render());
  EXPECT_EQ(screen.drawnFrames(), 1u);
  EXPECT_EQ(screen.skippedFrames(), 1u);

  // Set by the "element added" change and used by "element hidden", so the changes have to run in
  // the order listed.
  Element* added = nullptr;
  const std::vector<std::pair<std::string, std::function<void()>>> changes = {
      {"colour", [&] { panelImage->SetColor(Color::Bytes(10, 200, 90)); }},
      {"text", [&] { text->SetText("Dance!"); }},
      {"move", [&] { panel->SetAnchoredPosition({40, 320}); }},
      {"resize", [&] { panel->SetSizeDelta({500, 300}); }},
      {"picture pixels", [&] { texture->Update(4, 4, std::vector<uint8_t>(64, 200)); }},
      {"element added", [&] {
         added = Box(root(), "Added", {-300, 800}, {100, 100})->element();
         added->AddComponent<Image>();
       }},
      {"element hidden", [&] { added->SetActive(false); }},
      {"group opacity", [&] { panel->element()->AddComponent<CanvasGroup>()->alpha = 0.5f; }},
  };
  for (const auto& [what, change] : changes) {
    // Read anew for each change, because ExpectSameAsWholeFrame() forces a draw of its own in
    // between.
    const uint64_t drawn = screen.drawnFrames();
    change();
    ASSERT_TRUE(screen.Render());
    EXPECT_EQ(screen.drawnFrames(), drawn + 1) << what;
    ExpectSameAsWholeFrame(what);
    // And left alone again on the next frame.
    const uint64_t left = screen.skippedFrames();
    ASSERT_TRUE(screen.Render());
    EXPECT_EQ(screen.skippedFrames(), left + 1) << what;
  }
  // A new clear colour is a change too.
  const uint64_t drawn = screen.drawnFrames();
  screen.clearColor = Color::Bytes(1, 2, 3);
  screen.Render();
  EXPECT_EQ(screen.drawnFrames(), drawn + 1);
}

// Quads of one colour are drawn as fills, opaque pictures as copies and
// stretched pictures from a cache; each must look as SDL's general path
// (colour-modulated, blended, stretched every frame) draws it.
TEST_F(FrameOnDemandTest, FastPathsMatchTheGeneralDraw) {
  struct Quad {
    const char* name;
    TexturePtr texture;
    Color tint;
    Rect box;  // screen pixels, y-up
  };
  const std::vector<Quad> quads = {
      {"opaque fill", Texture::White(), Color::Bytes(200, 40, 120), {100, 2000, 300, 200}},
      {"translucent fill", Texture::White(), Color::Bytes(40, 200, 120, 100), {200, 1900, 300, 200}},
      {"uniform picture tinted", Texture::Solid(8, 8, Color::Bytes(100, 150, 200, 180)), Color::Bytes(255, 128, 255),
       {600, 1900, 300, 300}},
      {"opaque picture unscaled", Checker(true), Color::white(), {100, 1500, 4, 4}},
      {"opaque picture stretched", Checker(true), Color::white(), {200, 1300, 333, 257}},
      {"translucent picture stretched and tinted", Checker(false), Color::Bytes(255, 200, 100, 200),
       {600, 1300, 300, 301}},
      {"fractional box", Texture::White(), Color::Bytes(10, 250, 250), {100.6f, 900.4f, 250.7f, 100.5f}},
  };
  // The same colour as the clear in the SDL reference below, so that translucent quads blend over
  // equal backgrounds.
  root()->GetComponent<Image>()->SetColor(Color::Bytes(20, 30, 40));
  // The fixture's other elements are hidden, since the reference contains nothing but the
  // background and the quads.
  panel->element()->SetActive(false);
  text->element()->SetActive(false);
  root()->Find("Picture")->SetActive(false);

  // Paints straight in screen pixels and ignores its own rectangle, so the 10 x 10 box it is given
  // below does not limit the quads.
  class Quads : public Graphic {
   public:
    std::vector<Quad> quads;
    void Paint(Painter& painter, const PaintState&) override {
      for (const Quad& q : quads) painter.DrawQuad(q.box, q.texture, Rect(0, 0, 1, 1), q.tint);
    }
  };
  Box(root(), "Quads", {0, 0}, {10, 10})->element()->AddComponent<Quads>()->quads = quads;
  const RgbaImage ours = screen.Capture();

  // The same quads straight through SDL's software renderer.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, kScreenWidth, kScreenHeight, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
  ASSERT_NE(sdl, nullptr);
  SDL_SetRenderDrawColor(sdl, 20, 30, 40, 255);
  SDL_RenderClear(sdl);
  // Drawn in list order, as in Paint(): the translucent fill overlaps the opaque one, so another
  // order would blend to other colours.
  for (const Quad& q : quads) {
    const Texture& t = *q.texture;
    SDL_Texture* tex =
        SDL_CreateTexture(sdl, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, t.width(), t.height());
    SDL_UpdateTexture(tex, nullptr, t.pixels().data(), t.width() * 4);
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
    SDL_SetTextureColorMod(tex, q.tint.r8(), q.tint.g8(), q.tint.b8());
    SDL_SetTextureAlphaMod(tex, q.tint.a8());
    // SDL counts y downwards from the top, so the quad's upper edge, yMax, becomes the start of
    // the target rectangle.
    const SDL_FRect dst{q.box.x, kScreenHeight - q.box.yMax(), q.box.width, q.box.height};
    SDL_RenderCopyF(sdl, tex, nullptr, &dst);
    // SDL may queue draws; flushing puts this one on the surface before its texture is destroyed
    // and before the pixels are read directly.
    SDL_RenderFlush(sdl);
    SDL_DestroyTexture(tex);
  }
  for (const Quad& q : quads) {
    const int x0 = static_cast<int>(q.box.x);
    const int y0 = static_cast<int>(kScreenHeight - q.box.yMax());
    int largest = 0;
    // Two pixels around the box are compared too, which catches an edge drawn too far out. The
    // fractional box spans x 100.6 to 351.3, and the loop visits columns 98 to 351.
    for (int y = y0 - 2; y < y0 + static_cast<int>(q.box.height) + 2; ++y) {
      // The pitch is in bytes and may exceed the width times four, so rows are found through it.
      const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(surface->pixels) +
                                                          static_cast<size_t>(y) * static_cast<size_t>(surface->pitch));
      for (int x = x0 - 2; x < x0 + static_cast<int>(q.box.width) + 2; ++x) {
        const uint32_t p = row[x];
        const RgbaImage::Pixel o = ours.at(x, y);
        // In ARGB8888 red is in bits 16 to 23, green in 8 to 15 and blue in 0 to 7. Alpha is left
        // out of the comparison.
        largest = std::max({largest, std::abs(o.r - static_cast<int>((p >> 16) & 255)),
                            std::abs(o.g - static_cast<int>((p >> 8) & 255)), std::abs(o.b - static_cast<int>(p & 255))});
      }
    }
    EXPECT_LE(largest, 2) << q.name;  // blending rounds once per channel
  }
  SDL_DestroyRenderer(sdl);
  SDL_FreeSurface(surface);
}

}  // namespace
}  // namespace kx::ui::testing
