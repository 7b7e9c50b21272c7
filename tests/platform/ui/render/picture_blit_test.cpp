// The renderer's shortcuts on the software renderer (fills, copies, pictures
// prepared at their drawn size and colour) against SDL's own blit of the
// picture with its colour: the same pixels where the shortcut does what SDL
// does, and see-through pixels of prepared pictures within SDL's rounding
// (its own modulating blit every frame would cost about three times the
// whole frame).
#include <gtest/gtest.h>
#include <SDL2/SDL.h>

#include <cstdint>
#include <vector>

#include "platform/ui/render/headless_screen.h"
#include "platform/ui/widgets/image.h"
#include "platform/ui/ui_fixture.h"

namespace kx::ui::testing {
namespace {

constexpr int kWidth = 540;
constexpr int kHeight = 1170;
const Color kBackground = Color::Bytes(30, 60, 90);

// A 7 x 5 picture with every kind of pixel: clear, opaque and see-through,
// in changing colours.
std::vector<uint8_t> Checker() {
  std::vector<uint8_t> p;
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 7; ++x) {
      const uint8_t alphas[] = {0, 255, 37, 128, 201, 255, 90};
      p.push_back(static_cast<uint8_t>(40 * x + 7));
      p.push_back(static_cast<uint8_t>(255 - 45 * y));
      p.push_back(static_cast<uint8_t>(31 * (x + y)));
      p.push_back(alphas[(x + 2 * y) % 7]);
    }
  }
  return p;
}

std::vector<uint8_t> Uniform() {
  std::vector<uint8_t> p;
  for (int i = 0; i < 7 * 5; ++i) p.insert(p.end(), {40, 200, 120, 255});
  return p;
}

std::vector<uint8_t> Opaque() {
  std::vector<uint8_t> p = Checker();
  for (size_t i = 3; i < p.size(); i += 4) p[i] = 255;
  return p;
}

enum class Kind { Checker, Uniform, Opaque };

// The picture under the one tested, drawn at its own size (which SDL blits
// itself): changing colours and alphas to blend over.
constexpr int kUnderWidth = 210;
constexpr int kUnderHeight = 150;
std::vector<uint8_t> Under() {
  std::vector<uint8_t> p;
  for (int y = 0; y < kUnderHeight; ++y) {
    for (int x = 0; x < kUnderWidth; ++x) {
      p.push_back(static_cast<uint8_t>(x * 255 / kUnderWidth));
      p.push_back(static_cast<uint8_t>(y * 255 / kUnderHeight));
      p.push_back(static_cast<uint8_t>((x * 7 + y * 3) & 255));
      p.push_back(static_cast<uint8_t>(128 + ((x + y) & 127)));
    }
  }
  return p;
}

// SDL's software renderer drawing the pictures itself: background, the
// picture under, then the picture scaled linearly, modulated and blended in
// one blit.
std::vector<uint8_t> Reference(const std::vector<uint8_t>& pixels, const SDL_FRect& under, const SDL_FRect& dst,
                               Color tint) {
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
  SDL_SetRenderDrawColor(renderer, kBackground.r8(), kBackground.g8(), kBackground.b8(), 255);
  SDL_RenderClear(renderer);
  auto draw = [renderer](const std::vector<uint8_t>& rgba, int w, int h, const SDL_FRect& where, Color colour) {
    SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, w, h);
    SDL_UpdateTexture(texture, nullptr, rgba.data(), w * 4);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    SDL_SetTextureColorMod(texture, colour.r8(), colour.g8(), colour.b8());
    SDL_SetTextureAlphaMod(texture, colour.a8());
    SDL_RenderCopyF(renderer, texture, nullptr, &where);
    SDL_RenderFlush(renderer);
    SDL_DestroyTexture(texture);
  };
  draw(Under(), kUnderWidth, kUnderHeight, under, Color::white());
  draw(pixels, 7, 5, dst, tint);
  std::vector<uint8_t> out(static_cast<size_t>(kWidth) * kHeight * 4);
  SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGBA32, out.data(), kWidth * 4);
  SDL_DestroyRenderer(renderer);
  SDL_FreeSurface(surface);
  return out;
}

struct BlitCase {
  const char* name;
  Kind kind;
  Vector2 size;  // layout units; the screen has two per pixel
  Color tint;
  int tolerance;  // per channel: 0 where the renderer does what SDL does
};

class PictureBlit : public UiTest, public ::testing::WithParamInterface<BlitCase> {
 protected:
  PictureBlit() : screen(kWidth, kHeight) {}
  HeadlessScreen screen;
};

TEST_P(PictureBlit, PixelsAsSdlsOwnBlit) {
  const BlitCase& c = GetParam();
  root()->AddComponent<Image>()->SetColor(kBackground);
  const std::vector<uint8_t> pixels = c.kind == Kind::Uniform  ? Uniform()
                                      : c.kind == Kind::Opaque ? Opaque()
                                                               : Checker();
  // A picture of changing colours under it, so it blends over more than one
  // colour.
  RectTransform* under =
      Box(root(), "Under", {0, 0}, {0, 0}, {0, 0}, {60, 160}, {kUnderWidth * 2.0f, kUnderHeight * 2.0f});
  under->element()->AddComponent<RawImage>()->SetTexture(Texture::FromRgba(kUnderWidth, kUnderHeight, Under()));
  RectTransform* rect = Box(root(), "Picture", {0, 0}, {0, 0}, {0, 0}, {100, 200}, c.size);
  auto* picture = rect->element()->AddComponent<RawImage>();
  picture->SetTexture(Texture::FromRgba(7, 5, pixels));
  picture->SetColor(c.tint);
  // Twice: the second frame draws from what the first one prepared.
  screen.Capture();
  screen.Invalidate();
  const RgbaImage shot = screen.Capture();

  auto onScreen = [](const RectTransform* r) {
    const Rect world = r->worldRect();
    return SDL_FRect{world.x, static_cast<float>(kHeight) - world.yMax(), world.width, world.height};
  };
  const std::vector<uint8_t> expected = Reference(pixels, onScreen(under), onScreen(rect), c.tint);
  ASSERT_EQ(shot.pixels.size(), expected.size());
  int differing = 0;
  int largest = 0;
  for (size_t i = 0; i < expected.size(); ++i) {
    if (i % 4 == 3) continue;  // the screen's own alpha is not shown
    const int d = std::abs(int{shot.pixels[i]} - int{expected[i]});
    differing += d != 0;
    largest = std::max(largest, d);
  }
  EXPECT_LE(largest, c.tolerance) << differing << " channels differ";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PictureBlit,
    ::testing::Values(BlitCase{"StretchedUntinted", Kind::Checker, {346, 218}, Color::white(), 2},
                      BlitCase{"StretchedColoured", Kind::Checker, {346, 218}, Color::Bytes(200, 120, 60, 255), 2},
                      BlitCase{"StretchedSeeThrough", Kind::Checker, {346, 218}, Color::Bytes(255, 255, 255, 128), 2},
                      BlitCase{"StretchedColouredSeeThrough", Kind::Checker, {346, 218}, Color::Bytes(180, 90, 250, 200), 2},
                      BlitCase{"NativeSizeColouredSeeThrough", Kind::Checker, {14, 10}, Color::Bytes(180, 90, 250, 200), 2},
                      BlitCase{"OneColourSeeThrough", Kind::Uniform, {346, 218}, Color::Bytes(255, 255, 255, 100), 0},
                      BlitCase{"OneColourColouredFaint", Kind::Uniform, {346, 218}, Color::Bytes(180, 90, 250, 37), 0},
                      BlitCase{"OneColourColouredStrong", Kind::Uniform, {346, 218}, Color::Bytes(99, 255, 16, 201), 0},
                      BlitCase{"OpaqueStretchedColoured", Kind::Opaque, {346, 218}, Color::Bytes(200, 120, 60, 255), 0},
                      BlitCase{"OpaqueStretchedUntinted", Kind::Opaque, {346, 218}, Color::white(), 0},
                      BlitCase{"OneColourOpaque", Kind::Uniform, {346, 218}, Color::Bytes(250, 128, 3, 255), 0}),
    [](const ::testing::TestParamInfo<BlitCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kx::ui::testing
