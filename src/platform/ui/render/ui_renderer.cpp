#include "platform/ui/render/ui_renderer.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include <cmath>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/engine/element.h"
#include "platform/log/log.h"
#include "platform/ui/layout/canvas.h"
#include "platform/ui/render/font_cache.h"
#include "platform/ui/widgets/graphic.h"
#include "platform/ui/render/painter.h"
#include "platform/ui/layout/rect_transform.h"

namespace kx::ui {
namespace {

SDL_Color ToSdl(const Color& c) { return SDL_Color{c.r8(), c.g8(), c.b8(), c.a8()}; }

}  // namespace

struct UiRenderer::Impl : Painter {
  struct Uploaded {
    std::weak_ptr<Texture> source;
    SDL_Texture* sdl = nullptr;
    uint64_t version = 0;
    uint64_t lastUsed = 0;
    FilterMode filter = FilterMode::Bilinear;
  };
  struct TextTexture {
    SDL_Texture* sdl = nullptr;
    int width = 0;
    int height = 0;
    int ascent = 0;
    uint64_t lastUsed = 0;
  };

  SDL_Renderer* renderer = nullptr;
  int outputWidth = 0;
  int outputHeight = 0;
  uint64_t frame = 0;
  int cacheFrames = 120;
  std::unordered_map<uint64_t, Uploaded> textures;
  std::unordered_map<std::string, TextTexture> texts;
  std::optional<Rect> clip;  // applied clip, screen pixels y-up
  bool clipApplied = false;
  RenderStats stats;
  bool reportedGeometry = false;

  ~Impl() override { Release(); }

  void Release() {
    if (renderer) {
      for (auto& [id, t] : textures)
        if (t.sdl) SDL_DestroyTexture(t.sdl);
      for (auto& [key, t] : texts)
        if (t.sdl) SDL_DestroyTexture(t.sdl);
    }
    textures.clear();
    texts.clear();
  }

  float FlipY(float y) const { return static_cast<float>(outputHeight) - y; }

  SDL_Texture* Upload(const TexturePtr& texture) {
    if (!texture) return nullptr;
    Uploaded& u = textures[texture->id()];
    u.lastUsed = frame;
    if (u.sdl && u.version == texture->version() && u.filter == texture->filterMode) return u.sdl;
    int w = 0;
    int h = 0;
    if (u.sdl) SDL_QueryTexture(u.sdl, nullptr, nullptr, &w, &h);
    if (u.sdl && (w != texture->width() || h != texture->height())) {
      SDL_DestroyTexture(u.sdl);
      u.sdl = nullptr;
    }
    if (!u.sdl) {
      u.sdl = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, texture->width(),
                                texture->height());
      if (!u.sdl) {
        log::Error(std::string("[UiRenderer] Upload - cannot make a texture: ") + SDL_GetError());
        textures.erase(texture->id());
        return nullptr;
      }
      SDL_SetTextureBlendMode(u.sdl, SDL_BLENDMODE_BLEND);
    }
    SDL_UpdateTexture(u.sdl, nullptr, texture->pixels().data(), texture->width() * 4);
    SDL_SetTextureScaleMode(u.sdl, texture->filterMode == FilterMode::Point ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    u.source = texture;
    u.version = texture->version();
    u.filter = texture->filterMode;
    return u.sdl;
  }

  void Evict() {
    for (auto it = textures.begin(); it != textures.end();) {
      if (it->second.source.expired() || frame - it->second.lastUsed > static_cast<uint64_t>(cacheFrames)) {
        if (it->second.sdl) SDL_DestroyTexture(it->second.sdl);
        it = textures.erase(it);
      } else {
        ++it;
      }
    }
    for (auto it = texts.begin(); it != texts.end();) {
      if (frame - it->second.lastUsed > static_cast<uint64_t>(cacheFrames)) {
        if (it->second.sdl) SDL_DestroyTexture(it->second.sdl);
        it = texts.erase(it);
      } else {
        ++it;
      }
    }
  }

  void ApplyClip(const std::optional<Rect>& wanted) {
    if (clipApplied && wanted == clip) return;
    clip = wanted;
    clipApplied = true;
    if (!wanted) {
      SDL_RenderSetClipRect(renderer, nullptr);
      return;
    }
    const int x0 = static_cast<int>(std::floor(wanted->xMin()));
    const int x1 = static_cast<int>(std::ceil(wanted->xMax()));
    const int top = static_cast<int>(std::floor(FlipY(wanted->yMax())));
    const int bottom = static_cast<int>(std::ceil(FlipY(wanted->yMin())));
    SDL_Rect r{x0, top, std::max(0, x1 - x0), std::max(0, bottom - top)};
    SDL_RenderSetClipRect(renderer, &r);
  }

  // --- Painter ---

  void DrawQuad(const Rect& screen, const TexturePtr& texture, const Rect& uv, Color tint) override {
    SDL_Texture* sdl = Upload(texture ? texture : Texture::White());
    if (!sdl) return;
    const Texture& t = texture ? *texture : *Texture::White();
    const float tw = static_cast<float>(t.width());
    const float th = static_cast<float>(t.height());
    SDL_Rect src{static_cast<int>(std::lround(uv.x * tw)), static_cast<int>(std::lround((1 - uv.yMax()) * th)),
                 static_cast<int>(std::lround(uv.width * tw)), static_cast<int>(std::lround(uv.height * th))};
    if (src.w <= 0 || src.h <= 0) {
      // A sliver of a texel: stretch the nearest whole one.
      src.w = std::max(1, src.w);
      src.h = std::max(1, src.h);
    }
    const SDL_FRect dst{screen.x, FlipY(screen.yMax()), screen.width, screen.height};
    SDL_SetTextureColorMod(sdl, tint.r8(), tint.g8(), tint.b8());
    SDL_SetTextureAlphaMod(sdl, tint.a8());
    SDL_RenderCopyF(renderer, sdl, &src, &dst);
    ++stats.quads;
  }

  void DrawMesh(const std::vector<Vertex>& vertices, const std::vector<int>& indices,
                const TexturePtr& texture) override {
    if (vertices.empty() || indices.size() < 3) return;
    std::vector<SDL_Vertex> sdlVertices;
    sdlVertices.reserve(vertices.size());
    for (const Vertex& v : vertices) {
      sdlVertices.push_back(SDL_Vertex{SDL_FPoint{v.position.x, FlipY(v.position.y)}, ToSdl(v.color),
                                       SDL_FPoint{v.uv.x, 1 - v.uv.y}});
    }
    std::vector<int> valid;
    valid.reserve(indices.size());
    const int n = static_cast<int>(vertices.size());
    for (size_t i = 0; i + 2 < indices.size(); i += 3) {
      const int a = indices[i];
      const int b = indices[i + 1];
      const int c = indices[i + 2];
      if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n) continue;
      valid.insert(valid.end(), {a, b, c});
    }
    if (valid.empty()) return;
    SDL_Texture* sdl = texture ? Upload(texture) : nullptr;
    if (sdl) {
      SDL_SetTextureColorMod(sdl, 255, 255, 255);
      SDL_SetTextureAlphaMod(sdl, 255);
    }
    if (SDL_RenderGeometry(renderer, sdl, sdlVertices.data(), n, valid.data(), static_cast<int>(valid.size())) != 0 &&
        !reportedGeometry) {
      reportedGeometry = true;
      log::Error(std::string("[UiRenderer] DrawMesh - ") + SDL_GetError());
    }
    ++stats.meshes;
  }

  void DrawGlyphRun(const GlyphRun& run) override {
    if (run.text.empty() || run.pixelSize <= 0) return;
    std::string key = run.font.path;
    key += '\x1f';
    key += std::to_string(run.font.faceIndex);
    key += '\x1f';
    key += std::to_string(run.pixelSize);
    key += run.bold ? 'b' : '-';
    key += run.italic ? 'i' : '-';
    key += '\x1f';
    key.append(run.text);
    auto it = texts.find(key);
    if (it == texts.end()) {
      TextTexture made;
      if (TTF_Font* font = detail::FontFor(run.font.path, run.font.faceIndex, run.pixelSize, run.bold, run.italic)) {
        const std::string text(run.text);
        if (SDL_Surface* surface = TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{255, 255, 255, 255})) {
          made.sdl = SDL_CreateTextureFromSurface(renderer, surface);
          made.width = surface->w;
          made.height = surface->h;
          SDL_FreeSurface(surface);
          if (made.sdl) {
            SDL_SetTextureBlendMode(made.sdl, SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(made.sdl, SDL_ScaleModeLinear);
          }
        }
        made.ascent = detail::FontAscent(font);
      }
      ++stats.textTexturesCreated;
      it = texts.emplace(std::move(key), made).first;
    }
    TextTexture& t = it->second;
    t.lastUsed = frame;
    if (!t.sdl) return;
    const SDL_FRect dst{run.baselineStart.x, FlipY(run.baselineStart.y) - static_cast<float>(t.ascent),
                        static_cast<float>(t.width), static_cast<float>(t.height)};
    SDL_SetTextureColorMod(t.sdl, run.color.r8(), run.color.g8(), run.color.b8());
    SDL_SetTextureAlphaMod(t.sdl, run.color.a8());
    SDL_RenderCopyF(renderer, t.sdl, nullptr, &dst);
    ++stats.glyphRuns;
  }

  // --- tree ---

  void DrawElement(Element* element, float alpha, std::optional<Rect> clipRect) {
    if (!element->activeSelf() || element->IsDestroying()) return;
    for (CanvasGroup* g : element->GetComponents<CanvasGroup>()) {
      if (!g->enabled()) continue;
      alpha = g->ignoreParentGroups ? g->alpha : alpha * g->alpha;
    }
    if (alpha <= 0.002f) return;
    if (clipRect && clipRect->empty()) return;
    for (Graphic* graphic : element->GetComponents<Graphic>()) {
      if (!graphic->isActiveAndEnabled()) continue;
      ApplyClip(clipRect);
      graphic->Paint(*this, PaintState{alpha});
      ++stats.graphics;
    }
    for (RectMask* mask : element->GetComponents<RectMask>()) {
      if (!mask->isActiveAndEnabled()) continue;
      if (auto* rect = element->GetComponent<RectTransform>()) {
        const Rect r = rect->worldRect();
        clipRect = clipRect ? Rect::Intersect(*clipRect, r) : r;
      }
    }
    for (size_t i = 0; i < element->childCount(); ++i) DrawElement(element->GetChild(i), alpha, clipRect);
  }

  void Draw(SDL_Renderer* target) {
    if (!target) return;
    if (renderer && target != renderer) {
      // The old renderer's textures cannot be destroyed safely here (it may
      // be gone already): forget them.
      textures.clear();
      texts.clear();
    }
    renderer = target;
    ++frame;
    stats = RenderStats{};
    if (SDL_GetRendererOutputSize(renderer, &outputWidth, &outputHeight) != 0) return;
    // A logical size (the desktop window showing a phone's resolution) is
    // the screen the interface is laid out for.
    int logicalWidth = 0;
    int logicalHeight = 0;
    SDL_RenderGetLogicalSize(renderer, &logicalWidth, &logicalHeight);
    if (logicalWidth > 0 && logicalHeight > 0) {
      outputWidth = logicalWidth;
      outputHeight = logicalHeight;
    }
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    clipApplied = false;
    clip.reset();
    for (Canvas* canvas : Canvas::ActiveCanvases()) {
      canvas->UpdateLayout();
      DrawElement(canvas->element(), 1.0f, std::nullopt);
    }
    ApplyClip(std::nullopt);
    Evict();
    stats.cachedTextures = textures.size() + texts.size();
  }
};

UiRenderer::UiRenderer() : impl_(std::make_unique<Impl>()) {}
UiRenderer::~UiRenderer() = default;

void UiRenderer::Draw(SDL_Renderer* renderer) {
  impl_->cacheFrames = cacheFrames;
  impl_->Draw(renderer);
}

const RenderStats& UiRenderer::stats() const { return impl_->stats; }

void UiRenderer::ReleaseTextures() {
  impl_->Release();
  impl_->renderer = nullptr;
}

}  // namespace kx::ui
