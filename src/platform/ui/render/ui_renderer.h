// UiRenderer: draws the interface into an SDL renderer. Draw() runs the
// pending layout passes and then draws every active canvas (sortingOrder
// order) in hierarchy order: graphics with their tint and the opacity of
// their canvas groups, clipped by the rect masks above them.
//
// The desktop host calls Draw(windowRenderer) from the engine's OnRender;
// HeadlessScreen calls it on a software renderer. One UiRenderer per SDL
// renderer: it keeps that renderer's textures (uploads of Texture, cached
// text) and drops the ones no longer used.
//
// Threading: frame thread only.
#pragma once

#include <memory>

struct SDL_Renderer;

namespace kx::ui {

struct RenderStats {
  int graphics = 0;     // graphics drawn in the last frame
  int quads = 0;
  int meshes = 0;
  int glyphRuns = 0;
  int textTexturesCreated = 0;  // cache misses in the last frame
  int fills = 0;            // quads of one colour drawn as fills
  int stretchesReused = 0;  // pictures drawn from their stretched, tinted copy
  size_t cachedTextures = 0;
};

class UiRenderer {
 public:
  UiRenderer();
  ~UiRenderer();
  UiRenderer(const UiRenderer&) = delete;
  UiRenderer& operator=(const UiRenderer&) = delete;

  // Draws over what the renderer holds (the caller clears and presents).
  // The renderer's output size is taken as the screen size.
  void Draw(SDL_Renderer* renderer);
  // Runs the pending layout passes and tells whether a Draw on `renderer`
  // now would differ from the last one there (anything drawn, where, in
  // which colour, clip or picture version; the screen size). An unchanged
  // frame needs no drawing at all: what the last Draw left is still right.
  bool NeedsDraw(SDL_Renderer* renderer);

  // Frames a cached text or texture may stay unused before it is dropped.
  int cacheFrames = 120;

  const RenderStats& stats() const;
  // Drops every SDL texture (call before destroying the SDL renderer when
  // the UiRenderer outlives it).
  void ReleaseTextures();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kx::ui
