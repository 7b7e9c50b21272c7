// The renderer's shortcuts on the software renderer (fills, prepared
// stretches) put down the same pixels as SDL's own blit of the picture with
// its colour, which is what screenshots were made with before them.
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

// SDL's software renderer drawing the pictures itself: background, the
// checker stretched under the picture, then the picture scaled linearly,
// modulated and blended in one blit.
std::vector<uint8_t> Reference(const std::vector<uint8_t>& pixels, const SDL_FRect& under, const SDL_FRect& dst,
                               Color tint) {
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
  SDL_SetRenderDrawColor(renderer, kBackground.r8(), kBackground.g8(), kBackground.b8(), 255);
  SDL_RenderClear(renderer);
  auto draw = [renderer](const std::vector<uint8_t>& rgba, const SDL_FRect& where, Color colour) {
    SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, 7, 5);
    SDL_UpdateTexture(texture, nullptr, rgba.data(), 7 * 4);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    SDL_SetTextureColorMod(texture, colour.r8(), colour.g8(), colour.b8());
    SDL_SetTextureAlphaMod(texture, colour.a8());
    SDL_RenderCopyF(renderer, texture, nullptr, &where);
    SDL_RenderFlush(renderer);
    SDL_DestroyTexture(texture);
  };
  draw(Checker(), under, Color::white());
  draw(pixels, dst, tint);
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
};

class PictureBlit : public UiTest, public ::testing::WithParamInterface<BlitCase> {
 protected:
  PictureBlit() : screen(kWidth, kHeight) {}
  HeadlessScreen screen;
};

TEST_P(PictureBlit, SamePixelsAsSdlsOwnBlit) {
  const BlitCase& c = GetParam();
  root()->AddComponent<Image>()->SetColor(kBackground);
  const std::vector<uint8_t> pixels = c.kind == Kind::Uniform  ? Uniform()
                                      : c.kind == Kind::Opaque ? Opaque()
                                                               : Checker();
  // A picture of changing colours under it, so it blends over more than one
  // colour.
  RectTransform* under = Box(root(), "Under", {0, 0}, {0, 0}, {0, 0}, {60, 160}, {420, 300});
  under->element()->AddComponent<RawImage>()->SetTexture(Texture::FromRgba(7, 5, Checker()));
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
    if (d != 0 && differing < 6)
      ADD_FAILURE() << "pixel " << (i / 4) % kWidth << "," << (i / 4) / kWidth << " channel " << i % 4 << ": "
                    << int{shot.pixels[i]} << " vs " << int{expected[i]};
  }
  EXPECT_EQ(differing, 0) << "largest difference " << largest;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PictureBlit,
    ::testing::Values(BlitCase{"StretchedUntinted", Kind::Checker, {346, 218}, Color::white()},
                      BlitCase{"StretchedColoured", Kind::Checker, {346, 218}, Color::Bytes(200, 120, 60, 255)},
                      BlitCase{"StretchedSeeThrough", Kind::Checker, {346, 218}, Color::Bytes(255, 255, 255, 128)},
                      BlitCase{"StretchedColouredSeeThrough", Kind::Checker, {346, 218}, Color::Bytes(180, 90, 250, 200)},
                      BlitCase{"NativeSizeColouredSeeThrough", Kind::Checker, {14, 10}, Color::Bytes(180, 90, 250, 200)},
                      BlitCase{"OneColourSeeThrough", Kind::Uniform, {346, 218}, Color::Bytes(255, 255, 255, 100)},
                      BlitCase{"OneColourColouredFaint", Kind::Uniform, {346, 218}, Color::Bytes(180, 90, 250, 37)},
                      BlitCase{"OneColourColouredStrong", Kind::Uniform, {346, 218}, Color::Bytes(99, 255, 16, 201)},
                      BlitCase{"OpaqueStretchedColoured", Kind::Opaque, {346, 218}, Color::Bytes(200, 120, 60, 255)},
                      BlitCase{"OpaqueStretchedUntinted", Kind::Opaque, {346, 218}, Color::white()},
                      BlitCase{"OneColourOpaque", Kind::Uniform, {346, 218}, Color::Bytes(250, 128, 3, 255)}),
    [](const ::testing::TestParamInfo<BlitCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kx::ui::testing
