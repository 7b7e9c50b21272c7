// The pictures and sounds that scripts/generate-assets draws into the build
// folder's assets/: each decodes and has the size the interface expects.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <string>

#include "testing/build_paths.h"

namespace {

// Ends in a slash, so the relative paths below can be appended directly.
const std::string kAssets = std::string(kx::testing::BinaryDir()) + "/assets/";

struct Picture {
  const char* path;
  int width;
  int height;
};

TEST(GeneratedAssets, PicturesDecodeWithTheirSizes) {
  // The numbered sets are sampled by their first and last pictures, coach_1 and coach_4 for
  // example.
  const Picture pictures[] = {
      {"images/icons/app_icon_512.png", 512, 512},  {"images/icons/app_icon_192.png", 192, 192},
      {"images/icons/app_icon_48.png", 48, 48},     {"images/icons/arrow_left.png", 128, 128},
      {"images/icons/arrow_right.png", 128, 128},   {"images/icons/arrow_up.png", 128, 128},
      {"images/icons/arrow_down.png", 128, 128},    {"images/icons/back.png", 128, 128},
      {"images/icons/close.png", 128, 128},         {"images/icons/check.png", 128, 128},
      {"images/icons/settings.png", 128, 128},      {"images/icons/controller.png", 128, 128},
      {"images/badges/badge_x1.png", 128, 128},     {"images/badges/badge_xscarlett.png", 128, 128},
      {"images/badges/badge_ps4.png", 128, 128},    {"images/badges/badge_ps5.png", 128, 128},
      {"images/badges/badge_wiiu.png", 128, 128},   {"images/badges/badge_nx.png", 128, 128},
      {"images/badges/badge_pc.png", 128, 128},     {"images/badges/badge_ggp.png", 128, 128},
      {"images/ui/panel_rounded.png", 96, 96},      {"images/ui/shadow_soft.png", 128, 128},
      {"images/ui/gradient_vertical.png", 4, 256},  {"images/ui/gradient_horizontal.png", 256, 4},
      {"images/ui/gradient_accent.png", 256, 8},    {"images/placeholders/coach_1.png", 256, 384},
      {"images/placeholders/coach_4.png", 256, 384}, {"images/placeholders/cover_1.png", 256, 256},
      {"images/placeholders/cover_4.png", 256, 256},
  };
  for (const Picture& p : pictures) {
    SCOPED_TRACE(p.path);
    SDL_Surface* surface = IMG_Load((kAssets + p.path).c_str());
    // ASSERT ends the whole test, because the surface is dereferenced below; pictures after a
    // missing one are not checked.
    ASSERT_NE(surface, nullptr) << IMG_GetError();
    EXPECT_EQ(surface->w, p.width);
    EXPECT_EQ(surface->h, p.height);
    // The file must carry an alpha channel; a picture flattened onto a background would decode at
    // the right size and still fail here.
    EXPECT_TRUE(SDL_ISPIXELFORMAT_ALPHA(surface->format->format));
    SDL_FreeSurface(surface);
  }
}

TEST(GeneratedAssets, IconsAreWhiteShapesOnTransparency) {
  SDL_Surface* loaded = IMG_Load((kAssets + "images/icons/close.png").c_str());
  ASSERT_NE(loaded, nullptr);
  // RGBA32 fixes the byte order as red, green, blue, alpha on any machine, so the indices 0 and 3
  // below are valid whatever format the file decoded to.
  SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  // The conversion made a separate surface, so the loaded one can go before the result is checked.
  SDL_FreeSurface(loaded);
  ASSERT_NE(s, nullptr);
  // Rows are pitch bytes apart, which may be more than width * 4, so the offset uses pitch.
  auto at = [s](int x, int y) { return static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * 4; };
  EXPECT_EQ(at(2, 2)[3], 0);        // corner: transparent
  EXPECT_EQ(at(64, 64)[3], 255);    // the crossing of the strokes
  EXPECT_EQ(at(64, 64)[0], 255);
  SDL_FreeSurface(s);
}

// Both bounds are inclusive and in seconds.
struct Sound {
  const char* path;
  double minSeconds;
  double maxSeconds;
};

TEST(GeneratedAssets, SoundsAreShortMono16Bit44k) {
  const Sound sounds[] = {
      {"sounds/ui/tap.wav", 0.02, 0.1},      {"sounds/ui/validate.wav", 0.15, 0.4},
      {"sounds/ui/back.wav", 0.08, 0.3},     {"sounds/ui/error.wav", 0.2, 0.5},
      {"sounds/ui/swipe.wav", 0.1, 0.4},     {"sounds/ui/popup_in.wav", 0.1, 0.3},
      {"sounds/ui/popup_out.wav", 0.1, 0.3}, {"sounds/ui/connect_success.wav", 0.3, 0.8},
  };
  for (const Sound& snd : sounds) {
    SCOPED_TRACE(snd.path);
    SDL_AudioSpec spec;
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    // SDL allocates the buffer and gives its length in bytes; SDL_FreeWAV releases it at the end
    // of the round.
    ASSERT_NE(SDL_LoadWAV((kAssets + snd.path).c_str(), &spec, &buffer, &length), nullptr) << SDL_GetError();
    EXPECT_EQ(spec.freq, 44100);
    EXPECT_EQ(spec.channels, 1);
    EXPECT_EQ(spec.format, AUDIO_S16LSB);
    // Two bytes a sample and one channel: 8820 bytes are 4410 samples, or 0.1 s.
    const double seconds = length / 2.0 / 44100.0;
    EXPECT_GE(seconds, snd.minSeconds);
    EXPECT_LE(seconds, snd.maxSeconds);
    // Not silent, not clipped.
    int peak = 0;
    // The bound i + 1 < length keeps the second byte of the pair inside the buffer, even with an
    // odd length.
    for (Uint32 i = 0; i + 1 < length; i += 2) {
      // Joins the bytes low first, then the cast restores the sign: FF FF becomes -1, not 65535.
      const int v = static_cast<int16_t>(buffer[i] | (buffer[i + 1] << 8));
      // Taken as int, so a sample of -32768 gives 32768 and fails the upper limit instead of
      // overflowing.
      peak = std::max(peak, std::abs(v));
    }
    EXPECT_GT(peak, 8000);
    EXPECT_LT(peak, 32767);
    SDL_FreeWAV(buffer);
  }
}

}  // namespace
