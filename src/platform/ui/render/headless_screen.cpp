/*
 * Draws the interface into a memory surface and starts SDL subsystems on machines without a
 * display. The constructor publishes the size and insets to Screen, then creates the surface and
 * its software renderer. Capture and SaveScreenshot both go through Render, which redraws only
 * when something changed, so a screenshot can reuse the frame already on the surface. If sdl_ is
 * null, Render returns false and Capture returns an empty image.
 */
#include "platform/ui/render/headless_screen.h"

#include <SDL2/SDL.h>

#include <cstdlib>

#include "platform/engine/engine.h"
#include "platform/log/log.h"
#include "platform/ui/render/ui_renderer.h"

namespace kx::ui {

bool InitSdlWithoutDisplay(uint32_t flags) {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  // A variable that is set but empty counts as no display.
  const bool display = (x11 && *x11) || (wayland && *wayland);
  // If video fails to start despite a display, control falls through to the drivers below; without
  // video in the flags, a failure is final.
  if (display || !(flags & SDL_INIT_VIDEO)) {
    if (SDL_InitSubSystem(flags) == 0) return true;
    if (!(flags & SDL_INIT_VIDEO)) {
      log::Error(std::string("[HeadlessScreen] InitSdl - ") + SDL_GetError());
      return false;
    }
  }
  for (const char* driver : {"offscreen", "dummy"}) {
    // The hint has to be in place before the init call, because SDL picks its video driver while
    // starting video.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
    if (SDL_InitSubSystem(flags) == 0) return true;
  }
  log::Error(std::string("[HeadlessScreen] InitSdl - no video driver works without a display: ") + SDL_GetError());
  return false;
}

struct HeadlessScreen::Subscription {
  kx::Subscription render;
};

HeadlessScreen::HeadlessScreen(int width, int height, SafeAreaInsets notch)
    : width_(std::max(1, width)), height_(std::max(1, height)), ui_(std::make_unique<UiRenderer>()) {
  ScreenMetrics metrics;
  metrics.width = width_;
  metrics.height = height_;
  // Metrics go first: SetMetrics replaces the safe area too, and the insets are measured against
  // the size it stores.
  Screen::SetMetrics(metrics);
  Screen::SetSafeAreaInsets(notch);
  // The software renderer draws into memory: no video driver, window or
  // display is involved.
  surface_ = SDL_CreateRGBSurfaceWithFormat(0, width_, height_, 32, SDL_PIXELFORMAT_ARGB8888);
  if (surface_) sdl_ = SDL_CreateSoftwareRenderer(surface_);
  if (!sdl_) log::Error(std::string("[HeadlessScreen] Create - no software renderer: ") + SDL_GetError());
}

HeadlessScreen::~HeadlessScreen() {
  // Teardown order matters. The frame callback captures this, so its subscription goes first;
  // textures are released while their SDL renderer exists, and the surface outlives the renderer
  // that draws into it.
  everyFrame_.reset();
  if (ui_) ui_->ReleaseTextures();
  if (sdl_) SDL_DestroyRenderer(sdl_);
  if (surface_) SDL_FreeSurface(surface_);
}

UiRenderer& HeadlessScreen::renderer() { return *ui_; }

bool HeadlessScreen::Render() {
  if (!sdl_) return false;
  // The surface keeps the last frame: when nothing would draw differently,
  // it already holds this one.
  if (drawn_ && drawnClearColor_ == clearColor && !ui_->NeedsDraw(sdl_)) {
    ++skippedFrames_;
    return true;
  }
  SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(sdl_, clearColor.r8(), clearColor.g8(), clearColor.b8(), 255);
  SDL_RenderSetClipRect(sdl_, nullptr);
  SDL_RenderClear(sdl_);
  ui_->Draw(sdl_);
  // SDL may queue draw commands; flushing makes them reach the surface, whose pixels Capture reads
  // directly.
  SDL_RenderFlush(sdl_);
  drawn_ = true;
  drawnClearColor_ = clearColor;
  ++drawnFrames_;
  return true;
}

RgbaImage HeadlessScreen::Capture() {
  RgbaImage image;
  if (!Render()) return image;
  image.width = width_;
  image.height = height_;
  image.pixels.resize(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4);
  if (SDL_MUSTLOCK(surface_)) SDL_LockSurface(surface_);
  // ARGB8888 words to R, G, B, A bytes; the frame is opaque.
  for (int y = 0; y < height_; ++y) {
    // pitch is the row length in bytes and may exceed width * 4, so the row start is found in
    // bytes before the cast to 32-bit words.
    const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(surface_->pixels) +
                                                        static_cast<size_t>(y) * static_cast<size_t>(surface_->pitch));
    uint8_t* out = image.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width_) * 4;
    for (int x = 0; x < width_; ++x) {
      const uint32_t p = row[x];
      // The casts keep the low byte of each shift: 0xFF336699 gives 0x33, 0x66, 0x99, and alpha is
      // written as 255.
      out[x * 4] = static_cast<uint8_t>(p >> 16);
      out[x * 4 + 1] = static_cast<uint8_t>(p >> 8);
      out[x * 4 + 2] = static_cast<uint8_t>(p);
      out[x * 4 + 3] = 255;
    }
  }
  if (SDL_MUSTLOCK(surface_)) SDL_UnlockSurface(surface_);
  return image;
}

bool HeadlessScreen::SaveScreenshot(const std::string& path) {
  RgbaImage image = Capture();
  if (image.empty()) {
    log::Error("[HeadlessScreen] SaveScreenshot - nothing rendered for " + path);
    return false;
  }
  std::string error;
  if (!WritePng(path, image, error)) {
    log::Error("[HeadlessScreen] SaveScreenshot - " + error);
    return false;
  }
  return true;
}

void HeadlessScreen::RenderEveryFrame() {
  Engine* engine = Engine::Current();
  // A repeated call keeps the existing subscription. Without a current engine nothing is stored,
  // so a later call can still subscribe.
  if (!engine || everyFrame_) return;
  everyFrame_ = std::make_unique<Subscription>();
  everyFrame_->render = engine->OnRender.Subscribe([this] { Render(); });
}

}  // namespace kx::ui
