// HeadlessScreen: a screen in memory for tests and tools. It sets the
// Screen metrics, draws the current engine's interface with SDL's software
// renderer onto a surface of the screen's size (no window, no display, no
// video driver needed) and writes PNG screenshots.
//
//   HeadlessScreen screen(1080, 2340);
//   ... build the interface, step the HeadlessDriver ...
//   screen.SaveScreenshot(dir / "panel.png");
//   RgbaImage shot = screen.Capture();
//
// Threading: frame thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/layout/geometry.h"
#include "platform/ui/render/image_codec.h"
#include "platform/ui/render/screen.h"

struct SDL_Surface;
struct SDL_Renderer;

namespace kx::ui {

class UiRenderer;

// Starts SDL subsystems (SDL_INIT_VIDEO, SDL_INIT_EVENTS, ...) on a machine
// that may have no display (CI, containers, root shells): without a DISPLAY
// or WAYLAND_DISPLAY it picks the offscreen video driver, then the dummy
// one. Pair with SDL_QuitSubSystem(flags). HeadlessScreen itself needs no
// SDL_Init at all.
bool InitSdlWithoutDisplay(uint32_t flags);

class HeadlessScreen {
 public:
  HeadlessScreen(int width, int height, SafeAreaInsets notch = {});
  ~HeadlessScreen();
  HeadlessScreen(const HeadlessScreen&) = delete;
  HeadlessScreen& operator=(const HeadlessScreen&) = delete;

  int width() const { return width_; }
  int height() const { return height_; }
  // Colour the frame is cleared to before drawing.
  Color clearColor = Color::Bytes(0, 0, 0);

  // Clears and draws a frame, or leaves the last one when nothing in it
  // changed (UiRenderer::NeedsDraw). False when SDL could not make the
  // renderer (logged once).
  bool Render();
  // The next Render() draws the whole frame even when nothing changed.
  void Invalidate() { drawn_ = false; }
  // Frames Render() drew, and frames it found unchanged and left.
  uint64_t drawnFrames() const { return drawnFrames_; }
  uint64_t skippedFrames() const { return skippedFrames_; }
  // Render() and the pixels (rows from the top).
  RgbaImage Capture();
  // Render() and a PNG file. False (with an error line) when it cannot be
  // written.
  bool SaveScreenshot(const std::string& path);

  // Draws every engine frame (subscribes to the engine's OnRender).
  void RenderEveryFrame();

  UiRenderer& renderer();

 private:
  int width_;
  int height_;
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* sdl_ = nullptr;
  std::unique_ptr<UiRenderer> ui_;
  bool drawn_ = false;
  Color drawnClearColor_;
  uint64_t drawnFrames_ = 0;
  uint64_t skippedFrames_ = 0;
  struct Subscription;
  std::unique_ptr<Subscription> everyFrame_;
};

}  // namespace kx::ui
