/*
 * Walks the active canvases' element trees and draws them through SDL, reusing textures cached
 * from earlier frames. The same walk serves two painters: Impl, which draws and hashes each call,
 * and SignaturePainter, which only hashes. Begin must run before either walk, because it reads the
 * screen size and restarts the hash. Draw stores the finished hash, and NeedsDraw compares a dry
 * walk's hash with it, so both paths must mix the same values in the same order. Draw also
 * advances the frame counter that stamps cache entries, and ends by evicting the stale ones.
 */
#include "platform/ui/render/ui_renderer.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include <array>
#include <cmath>
#include <cstring>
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

// What a frame would draw, folded into one number: two frames with the same
// signature put the same pixels on the screen.
class Signature {
 public:
  // Folds byte by byte, xor before multiply, so the order of the bytes counts as well as their
  // values. The unsigned product simply wraps on overflow.
  void Mix(const void* data, size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) value_ = (value_ ^ bytes[i]) * 0x100000001b3ull;
  }
  template <class T>
  void Mix(const T& plain) {
    // Hashes the object's raw bytes, so it suits only plain values without padding, such as the
    // chars, ints and sizes passed here.
    Mix(&plain, sizeof plain);
  }
  void MixColor(Color c) {
    const uint8_t bytes[4] = {c.r8(), c.g8(), c.b8(), c.a8()};
    Mix(bytes, sizeof bytes);
  }
  void MixRect(const Rect& r) {
    // Floats are compared by their bits: 0 and -0 hash differently, which at worst costs one
    // needless redraw.
    const float parts[4] = {r.x, r.y, r.width, r.height};
    Mix(parts, sizeof parts);
  }
  void MixTexture(const TexturePtr& texture) {
    // Pixels are not read here, so a change to them shows only through the texture's version. No
    // texture mixes as id 0, version 0.
    const uint64_t parts[2] = {texture ? texture->id() : 0, texture ? texture->version() : 0};
    Mix(parts, sizeof parts);
    Mix(static_cast<int>(texture ? texture->filterMode : FilterMode::Bilinear));
  }
  void Reset() { value_ = 0xcbf29ce484222325ull; }
  uint64_t value() const { return value_; }

 private:
  uint64_t value_ = 0xcbf29ce484222325ull;
};

// A painter that draws nothing and only records the frame's signature.
class SignaturePainter : public Painter {
 public:
  explicit SignaturePainter(Signature& signature) : signature_(signature) {}
  void DrawQuad(const Rect& screen, const TexturePtr& texture, const Rect& uv, Color tint) override {
    // The leading letter keeps calls of different kinds apart even if the bytes after it happen to
    // agree.
    signature_.Mix('q');
    signature_.MixRect(screen);
    signature_.MixTexture(texture);
    signature_.MixRect(uv);
    signature_.MixColor(tint);
  }
  void DrawMesh(const std::vector<Vertex>& vertices, const std::vector<int>& indices,
                const TexturePtr& texture) override {
    signature_.Mix('m');
    for (const Vertex& v : vertices) {
      const float parts[4] = {v.position.x, v.position.y, v.uv.x, v.uv.y};
      signature_.Mix(parts, sizeof parts);
      signature_.MixColor(v.color);
    }
    signature_.Mix(indices.data(), indices.size() * sizeof(int));
    signature_.MixTexture(texture);
  }
  void DrawGlyphRun(const GlyphRun& run) override {
    signature_.Mix('g');
    signature_.Mix(run.text.data(), run.text.size());
    // The length fixes where the text ends and the font path begins: without it, text "ab" with
    // path "c" would hash like "a" with "bc".
    signature_.Mix(run.text.size());
    signature_.Mix(run.font.path.data(), run.font.path.size());
    const int parts[4] = {run.font.faceIndex, run.pixelSize, run.bold, run.italic};
    signature_.Mix(parts, sizeof parts);
    const float at[2] = {run.baselineStart.x, run.baselineStart.y};
    signature_.Mix(at, sizeof at);
    signature_.MixColor(run.color);
  }

 private:
  Signature& signature_;
};

// A picture whose pixels are all alike draws as a fill of that colour.
std::optional<Color> UniformColor(const Texture& texture) {
  const std::vector<uint8_t>& p = texture.pixels();
  // With fewer than four bytes there is no first pixel to compare with or to return.
  if (p.size() < 4) return std::nullopt;
  for (size_t i = 4; i + 3 < p.size(); i += 4)
    if (std::memcmp(&p[i], &p[0], 4) != 0) return std::nullopt;
  return Color::Bytes(p[0], p[1], p[2], p[3]);
}

bool FullyOpaque(const Texture& texture) {
  const std::vector<uint8_t>& p = texture.pixels();
  // Alpha is the fourth byte of each pixel, hence the start at 3 and the step of 4. One
  // translucent pixel is enough to answer false.
  for (size_t i = 3; i < p.size(); i += 4)
    if (p[i] != 255) return false;
  return true;
}

// SDL's colour and alpha modulation of a picture's texel.
uint8_t Modulate(uint8_t texel, uint8_t tint) { return static_cast<uint8_t>(texel * tint / 255); }

}  // namespace

// Being a Painter itself, it passes itself to Walk, and the graphics call back into DrawQuad,
// DrawMesh and DrawGlyphRun.
struct UiRenderer::Impl : Painter {
  struct Uploaded {
    // Weak, so the cache does not keep a picture alive; Evict drops the entry once the picture is
    // gone.
    std::weak_ptr<Texture> source;
    SDL_Texture* sdl = nullptr;
    uint64_t version = 0;
    uint64_t lastUsed = 0;
    FilterMode filter = FilterMode::Bilinear;
    std::optional<Color> uniform;  // every pixel this colour
    bool opaque = false;
  };
  // A picture stretched and tinted once to the size and colour it is drawn
  // in; drawn again so, it is only blended instead of stretched and tinted
  // every frame.
  struct Scaled {
    // The map is keyed by a hash of these eight values, so the full key is kept to tell two
    // pictures with the same hash apart.
    std::array<uint64_t, 8> key{};
    SDL_Texture* sdl = nullptr;
    uint64_t version = 0;
    uint64_t lastUsed = 0;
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
  // Advanced by Draw alone; calls to NeedsDraw do not age the caches.
  uint64_t frame = 0;
  int cacheFrames = 120;
  std::unordered_map<uint64_t, Uploaded> textures;
  std::unordered_map<std::string, TextTexture> texts;
  std::unordered_map<uint64_t, Scaled> scaled;
  bool softwareTarget = false;  // SDL's own software renderer
  Signature signature;         // of the frame being drawn
  // Meaningful only while drawnAny is true.
  uint64_t drawnSignature = 0;
  bool drawnAny = false;
  std::optional<Rect> clip;  // applied clip, screen pixels y-up
  bool clipApplied = false;
  RenderStats stats;
  bool reportedGeometry = false;

  ~Impl() override { Release(); }

  // The textures belong to the renderer, so it must still exist here; when the pointer is null the
  // entries are only forgotten. Clearing drawnAny makes the next NeedsDraw answer true.
  void Release() {
    if (renderer) {
      for (auto& [id, t] : textures)
        if (t.sdl) SDL_DestroyTexture(t.sdl);
      for (auto& [key, t] : texts)
        if (t.sdl) SDL_DestroyTexture(t.sdl);
      for (auto& [key, t] : scaled)
        if (t.sdl) SDL_DestroyTexture(t.sdl);
    }
    textures.clear();
    texts.clear();
    scaled.clear();
    drawnAny = false;
  }

  // The interface measures y upwards, SDL downwards. On a screen 720 high, a rectangle from y 100
  // to 150 has its SDL top at 720 - 150 = 570.
  float FlipY(float y) const { return static_cast<float>(outputHeight) - y; }

  SDL_Texture* Upload(const TexturePtr& texture) {
    Uploaded* u = UploadEntry(texture);
    return u ? u->sdl : nullptr;
  }

  // Gives the cache entry with its SDL texture up to date, or null for no texture or a failed
  // creation. The pointer survives later insertions into the map, but not the erasure of its
  // entry.
  Uploaded* UploadEntry(const TexturePtr& texture) {
    if (!texture) return nullptr;
    Uploaded& u = textures[texture->id()];
    u.lastUsed = frame;
    if (u.sdl && u.version == texture->version() && u.filter == texture->filterMode) return &u;
    int w = 0;
    int h = 0;
    if (u.sdl) SDL_QueryTexture(u.sdl, nullptr, nullptr, &w, &h);
    // SDL_UpdateTexture cannot resize, so a new size needs a new SDL texture; at the same size the
    // new pixels go into the existing one.
    if (u.sdl && (w != texture->width() || h != texture->height())) {
      SDL_DestroyTexture(u.sdl);
      u.sdl = nullptr;
    }
    if (!u.sdl) {
      u.sdl = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, texture->width(),
                                texture->height());
      if (!u.sdl) {
        log::Error(std::string("[UiRenderer] Upload - cannot make a texture: ") + SDL_GetError());
        // Without this an entry with no SDL texture would stay behind; the next draw of the
        // picture starts afresh.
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
    // Both scans read the pixels, so they run once per upload and DrawQuad only looks up the
    // results.
    u.uniform = UniformColor(*texture);
    u.opaque = FullyOpaque(*texture);
    return &u;
  }

  // Entries drawn in this frame have age 0 and stay. With cacheFrames at 120, a text last drawn in
  // frame 10 is still there after frame 130 and goes at the end of frame 131.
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
    for (auto it = scaled.begin(); it != scaled.end();) {
      // Kept for a few frames only: a picture in a size animation is drawn
      // at a new size every frame.
      if (frame - it->second.lastUsed > 2) {
        if (it->second.sdl) SDL_DestroyTexture(it->second.sdl);
        it = scaled.erase(it);
      } else {
        ++it;
      }
    }
  }

  void ApplyClip(const std::optional<Rect>& wanted) {
    // Neighbouring graphics often share a clip, so SDL is called only when it changes.
    if (clipApplied && wanted == clip) return;
    clip = wanted;
    clipApplied = true;
    if (!wanted) {
      SDL_RenderSetClipRect(renderer, nullptr);
      return;
    }
    // Rounds outwards so that partly covered edge pixels stay visible: x from 10.3 to 20.2 becomes
    // 10 to 21, a width of 11. With y flipped, yMax gives the top edge.
    const int x0 = static_cast<int>(std::floor(wanted->xMin()));
    const int x1 = static_cast<int>(std::ceil(wanted->xMax()));
    const int top = static_cast<int>(std::floor(FlipY(wanted->yMax())));
    const int bottom = static_cast<int>(std::ceil(FlipY(wanted->yMin())));
    SDL_Rect r{x0, top, std::max(0, x1 - x0), std::max(0, bottom - top)};
    SDL_RenderSetClipRect(renderer, &r);
  }

  // --- Painter ---

  void DrawQuad(const Rect& screen, const TexturePtr& texture, const Rect& uv, Color tint) override {
    // Hashed before any early return below: the dry walk in NeedsDraw has no such returns, and a
    // quad skipped here but hashed there would make the frame look changed for ever.
    SignaturePainter(signature).DrawQuad(screen, texture, uv, tint);
    const TexturePtr& source = texture ? texture : Texture::White();
    Uploaded* uploaded = UploadEntry(source);
    if (!uploaded) return;
    SDL_Texture* sdl = uploaded->sdl;
    const Texture& t = *source;
    const float tw = static_cast<float>(t.width());
    const float th = static_cast<float>(t.height());
    // uv counts from the bottom while pixel rows start at the top. For a picture 64 high, uv y 0.5
    // and height 0.5 reach yMax 1, so the source starts at row 0 and takes 32 rows.
    SDL_Rect src{static_cast<int>(std::lround(uv.x * tw)), static_cast<int>(std::lround((1 - uv.yMax()) * th)),
                 static_cast<int>(std::lround(uv.width * tw)), static_cast<int>(std::lround(uv.height * th))};
    if (src.w <= 0 || src.h <= 0) {
      // A sliver of a texel: stretch the nearest whole one.
      src.w = std::max(1, src.w);
      src.h = std::max(1, src.h);
    }
    const SDL_FRect dst{screen.x, FlipY(screen.yMax()), screen.width, screen.height};
    ++stats.quads;
    // The renderers cover whole pixels of the rectangle truncated to
    // integers; a fill of that rectangle puts the same pixels down as the
    // stretched copy, without reading a texel per pixel.
    const bool coversPixels = static_cast<int>(dst.w) >= 1 && static_cast<int>(dst.h) >= 1;
    if (uploaded->uniform && coversPixels) {
      const Color u = *uploaded->uniform;
      // Texel and tint multiply on a 0 to 255 scale, rounding down: 128 by 128 gives 16384 / 255 =
      // 64, and 255 leaves the other value as it is.
      const uint8_t a = Modulate(u.a8(), tint.a8());
      if (a == 0) return;
      // An opaque fill can overwrite without reading what is below. The mode belongs to the
      // renderer, so blending is put back after the fill.
      SDL_SetRenderDrawBlendMode(renderer, a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
      SDL_SetRenderDrawColor(renderer, Modulate(u.r8(), tint.r8()), Modulate(u.g8(), tint.g8()),
                             Modulate(u.b8(), tint.b8()), a);
      SDL_RenderFillRectF(renderer, &dst);
      SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
      ++stats.fills;
      return;
    }
    // On the software renderer a picture that is stretched or tinted is
    // prepared once at the size and in the colour it is drawn (the same
    // filter, then SDL's own modulation per texel) and then only blended,
    // which SDL does on its fast path; it would otherwise stretch and tint
    // every pixel of every frame. Blended so, see-through pixels come out up
    // to 2 per channel (per layer) off SDL's general blit, whose rounding differs; the
    // general blit itself (the colour applied every frame) costs about three
    // times the whole frame, and SDL's rounding differs between its releases.
    const bool inside = src.x >= 0 && src.y >= 0 && src.x + src.w <= t.width() && src.y + src.h <= t.height();
    const bool untinted = tint.r8() == 255 && tint.g8() == 255 && tint.b8() == 255 && tint.a8() == 255;
    // Compares whole pixels: a target 64.7 wide counts as 64, unstretched for a source of 64
    // texels.
    const bool stretched = static_cast<int>(dst.w) != src.w || static_cast<int>(dst.h) != src.h;
    Color modulation = tint;
    if (softwareTarget && t.filterMode == FilterMode::Bilinear && coversPixels && inside && (stretched || !untinted)) {
      if (SDL_Texture* prepared = Prepared(source, src, static_cast<int>(dst.w), static_cast<int>(dst.h), tint)) {
        sdl = prepared;
        src = SDL_Rect{0, 0, static_cast<int>(dst.w), static_cast<int>(dst.h)};
        // The tint is already in the prepared pixels; modulating again would apply it twice.
        modulation = Color::white();
        ++stats.stretchesReused;
      }
    }
    // Modulation is stored on the texture, which other quads share, so it is set before each copy,
    // even when it is white.
    SDL_SetTextureColorMod(sdl, modulation.r8(), modulation.g8(), modulation.b8());
    SDL_SetTextureAlphaMod(sdl, modulation.a8());
    // An opaque picture (stretched or coloured, it stays opaque) under an
    // opaque colour replaces what is below: a straight copy, no blending.
    const bool copy = uploaded->opaque && tint.a8() == 255 && (untinted || sdl != uploaded->sdl);
    if (copy) SDL_SetTextureBlendMode(sdl, SDL_BLENDMODE_NONE);
    SDL_RenderCopyF(renderer, sdl, &src, &dst);
    // The cached texture may next be drawn with a translucent tint, which needs blending again.
    if (copy) SDL_SetTextureBlendMode(sdl, SDL_BLENDMODE_BLEND);
  }

  // The part `src` of `texture` at w x h and in `tint`, the way the software
  // renderer prepares it before blending (converted to the screen's format,
  // filtered to the size, modulated), kept while it is drawn so.
  SDL_Texture* Prepared(const TexturePtr& texture, const SDL_Rect& src, int w, int h, Color tint) {
    // Packs the tint into one number: red 255, green 128, blue 0, alpha 255 become 0xFF8000FF.
    const uint64_t colour = (uint64_t{tint.r8()} << 24) | (uint64_t{tint.g8()} << 16) | (uint64_t{tint.b8()} << 8) |
                            uint64_t{tint.a8()};
    const std::array<uint64_t, 8> key{texture->id(),
                                      static_cast<uint64_t>(src.x),
                                      static_cast<uint64_t>(src.y),
                                      static_cast<uint64_t>(src.w),
                                      static_cast<uint64_t>(src.h),
                                      static_cast<uint64_t>(w),
                                      static_cast<uint64_t>(h),
                                      colour};
    Signature hash;
    hash.Mix(key.data(), sizeof key);
    Scaled& entry = scaled[hash.value()];
    // Stamped on a hit and on a miss alike, so Evict keeps the entry while it is in use.
    entry.lastUsed = frame;
    if (entry.sdl && entry.key == key && entry.version == texture->version()) return entry.sdl;
    // Reached when the picture's version changed, or when another key with the same hash held this
    // slot.
    if (entry.sdl) SDL_DestroyTexture(entry.sdl);
    entry.sdl = nullptr;
    entry.key = key;
    entry.version = texture->version();
    // Wraps the texture's own pixels without copying them, so it must not outlive this call. The
    // const_cast is only for SDL's signature: the blit just reads from this surface.
    SDL_Surface* original = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<uint8_t*>(texture->pixels().data()), texture->width(), texture->height(), 32, texture->width() * 4,
        SDL_PIXELFORMAT_RGBA32);
    SDL_Surface* part = original ? SDL_CreateRGBSurfaceWithFormat(0, src.w, src.h, 32, SDL_PIXELFORMAT_ARGB8888) : nullptr;
    const bool stretch = w != src.w || h != src.h;
    // When no stretch is needed, out is the same surface as part, so the cleanup below must not
    // free it twice.
    SDL_Surface* out = part && stretch ? SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888) : part;
    if (out) {
      SDL_Rect from = src;
      // A surface with alpha blends by default, which would mix the pixels into the empty part
      // instead of copying them with their alpha.
      SDL_SetSurfaceBlendMode(original, SDL_BLENDMODE_NONE);
      if (SDL_BlitSurface(original, &from, part, nullptr) == 0 &&
          (!stretch || SDL_SoftStretchLinear(part, nullptr, out, nullptr) == 0)) {
        ModulateSurface(out, tint);
        entry.sdl = SDL_CreateTextureFromSurface(renderer, out);
        if (entry.sdl) SDL_SetTextureBlendMode(entry.sdl, SDL_BLENDMODE_BLEND);
      }
    }
    if (out && out != part) SDL_FreeSurface(out);
    if (part) SDL_FreeSurface(part);
    if (original) SDL_FreeSurface(original);
    // Null if a step failed; DrawQuad then stretches and tints the uploaded texture as usual.
    return entry.sdl;
  }

  // Expects ARGB8888 pixels, with alpha in the top byte, which is how Prepared creates them.
  static void ModulateSurface(SDL_Surface* surface, Color tint) {
    const uint8_t r = tint.r8();
    const uint8_t g = tint.g8();
    const uint8_t b = tint.b8();
    const uint8_t a = tint.a8();
    // The bitwise and is 255 only if all four channels are 255, and then the tint would change
    // nothing.
    if ((r & g & b & a) == 255) return;
    for (int y = 0; y < surface->h; ++y) {
      // Rows are stepped by pitch, since SDL may pad them beyond four bytes per pixel.
      auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) +
                                              static_cast<size_t>(y) * static_cast<size_t>(surface->pitch));
      for (int x = 0; x < surface->w; ++x) {
        const uint32_t p = row[x];
        row[x] = (uint32_t{Modulate(static_cast<uint8_t>(p >> 24), a)} << 24) |
                 (uint32_t{Modulate(static_cast<uint8_t>(p >> 16), r)} << 16) |
                 (uint32_t{Modulate(static_cast<uint8_t>(p >> 8), g)} << 8) | Modulate(static_cast<uint8_t>(p), b);
      }
    }
  }

  void DrawMesh(const std::vector<Vertex>& vertices, const std::vector<int>& indices,
                const TexturePtr& texture) override {
    SignaturePainter(signature).DrawMesh(vertices, indices, texture);
    if (vertices.empty() || indices.size() < 3) return;
    std::vector<SDL_Vertex> sdlVertices;
    sdlVertices.reserve(vertices.size());
    for (const Vertex& v : vertices) {
      // Both axes are flipped: positions to SDL's downward y, and v because uv counts from the
      // bottom of the picture.
      sdlVertices.push_back(SDL_Vertex{SDL_FPoint{v.position.x, FlipY(v.position.y)}, ToSdl(v.color),
                                       SDL_FPoint{v.uv.x, 1 - v.uv.y}});
    }
    std::vector<int> valid;
    valid.reserve(indices.size());
    const int n = static_cast<int>(vertices.size());
    // Takes whole triangles only: of seven indices the last is ignored.
    for (size_t i = 0; i + 2 < indices.size(); i += 3) {
      const int a = indices[i];
      const int b = indices[i + 1];
      const int c = indices[i + 2];
      // SDL_RenderGeometry fails the whole call over one index out of range, so just the triangle
      // concerned is left out.
      if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n) continue;
      valid.insert(valid.end(), {a, b, c});
    }
    if (valid.empty()) return;
    // If the upload fails the mesh is still drawn, in its vertex colours alone.
    SDL_Texture* sdl = texture ? Upload(texture) : nullptr;
    if (sdl) {
      SDL_SetTextureColorMod(sdl, 255, 255, 255);
      SDL_SetTextureAlphaMod(sdl, 255);
    }
    if (SDL_RenderGeometry(renderer, sdl, sdlVertices.data(), n, valid.data(), static_cast<int>(valid.size())) != 0 &&
        !reportedGeometry) {
      // Logged once in the life of this object, as a failing mesh would otherwise fill the log
      // every frame.
      reportedGeometry = true;
      log::Error(std::string("[UiRenderer] DrawMesh - ") + SDL_GetError());
    }
    ++stats.meshes;
  }

  void DrawGlyphRun(const GlyphRun& run) override {
    SignaturePainter(signature).DrawGlyphRun(run);
    if (run.text.empty() || run.pixelSize <= 0) return;
    // The key holds all that shapes the glyphs. Position and colour are left out, so the same text
    // moved or recoloured reuses its texture. The separators keep a path ending in a digit from
    // running into the face index.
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
      // A failed font or rendering is cached too, with a null texture, so it is not tried again
      // every frame while the text is in use.
      TextTexture made;
      if (TTF_Font* font = detail::FontFor(run.font.path, run.font.faceIndex, run.pixelSize, run.bold, run.italic)) {
        const std::string text(run.text);
        // Rendered in white so that colour modulation can turn the one texture into any colour.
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
    // The texture's top lies one ascent above the baseline: with a screen 720 high, baseline y 100
    // and ascent 20, it is at 720 - 100 - 20 = 600.
    const SDL_FRect dst{run.baselineStart.x, FlipY(run.baselineStart.y) - static_cast<float>(t.ascent),
                        static_cast<float>(t.width), static_cast<float>(t.height)};
    SDL_SetTextureColorMod(t.sdl, run.color.r8(), run.color.g8(), run.color.b8());
    SDL_SetTextureAlphaMod(t.sdl, run.color.a8());
    SDL_RenderCopyF(renderer, t.sdl, nullptr, &dst);
    ++stats.glyphRuns;
  }

  // --- tree ---

  // Paints the subtree with `painter`; `clipTo` receives the clip in force
  // before each graphic.
  template <class ClipTo>
  void Walk(Element* element, float alpha, std::optional<Rect> clipRect, Painter& painter, ClipTo& clipTo) {
    // Returning here hides the whole subtree, not just this element.
    if (!element->activeSelf() || element->IsDestroying()) return;
    element->ForEachComponent<CanvasGroup>([&alpha](CanvasGroup* g) {
      // Opacity multiplies down the tree: a group of 0.5 inside one of 0.5 gives 0.25, or 0.5
      // again if it ignores its parents. Alpha is a copy per call, so siblings are not affected.
      if (g->enabled()) alpha = g->ignoreParentGroups ? g->alpha : alpha * g->alpha;
    });
    if (alpha <= 0.002f) return;
    // Masks further down can only shrink the clip, so nothing below could show.
    if (clipRect && clipRect->empty()) return;
    element->ForEachComponent<Graphic>([&](Graphic* graphic) {
      if (!graphic->isActiveAndEnabled()) return;
      clipTo(clipRect);
      graphic->Paint(painter, PaintState{alpha});
      ++stats.graphics;
    });
    // Runs after this element's own graphics, so a mask clips its children but not itself. Nested
    // masks intersect.
    element->ForEachComponent<RectMask>([&](RectMask* mask) {
      if (!mask->isActiveAndEnabled()) return;
      if (auto* rect = element->GetComponent<RectTransform>()) {
        const Rect r = rect->worldRect();
        clipRect = clipRect ? Rect::Intersect(*clipRect, r) : r;
      }
    });
    // Children follow their parent in index order, so later ones are painted on top.
    for (size_t i = 0; i < element->childCount(); ++i)
      Walk(element->GetChild(i), alpha, clipRect, painter, clipTo);
  }

  // Takes the renderer and its screen size for this frame; false when its
  // size cannot be read.
  bool Begin(SDL_Renderer* target) {
    if (renderer && target != renderer) {
      // The old renderer's textures cannot be destroyed safely here (it may
      // be gone already): forget them.
      textures.clear();
      texts.clear();
      scaled.clear();
      drawnAny = false;
    }
    renderer = target;
    if (SDL_GetRendererOutputSize(renderer, &outputWidth, &outputHeight) != 0) return false;
    // A logical size (the desktop window showing a phone's resolution) is
    // the screen the interface is laid out for.
    int logicalWidth = 0;
    int logicalHeight = 0;
    SDL_RenderGetLogicalSize(renderer, &logicalWidth, &logicalHeight);
    if (logicalWidth > 0 && logicalHeight > 0) {
      outputWidth = logicalWidth;
      outputHeight = logicalHeight;
    }
    SDL_RendererInfo info{};
    softwareTarget = SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
    // The size opens every signature, so a resized screen counts as changed even when its contents
    // hash alike.
    signature.Reset();
    signature.Mix(outputWidth);
    signature.Mix(outputHeight);
    return true;
  }

  bool NeedsDraw(SDL_Renderer* target) {
    // When the state cannot be read the answer is true, leaving it to Draw to try.
    if (!target || !Begin(target)) return true;
    // Walk counts graphics even in this dry run; restoring the numbers keeps stats() describing
    // the last real Draw.
    const RenderStats kept = stats;
    SignaturePainter painter(signature);
    auto clipTo = [this](const std::optional<Rect>& c) {
      // Must mix exactly what the lambda in Draw mixes, or an unchanged frame would never match.
      signature.Mix('c');
      if (c) signature.MixRect(*c);
    };
    for (Canvas* canvas : Canvas::ActiveCanvases()) {
      // Layout comes first, since Walk reads the rectangles it settles.
      canvas->UpdateLayout();
      Walk(canvas->element(), 1.0f, std::nullopt, painter, clipTo);
    }
    stats = kept;
    return !drawnAny || signature.value() != drawnSignature;
  }

  void Draw(SDL_Renderer* target) {
    if (!target) return;
    // Advanced before anything is drawn, so that each cache entry used below is stamped with this
    // frame.
    ++frame;
    stats = RenderStats{};
    if (!Begin(target)) return;
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    // The renderer's clip may have been changed between frames, so the remembered one is dropped
    // and the first ApplyClip always reaches SDL.
    clipApplied = false;
    clip.reset();
    auto clipTo = [this](const std::optional<Rect>& c) {
      signature.Mix('c');
      if (c) signature.MixRect(*c);
      ApplyClip(c);
    };
    for (Canvas* canvas : Canvas::ActiveCanvases()) {
      canvas->UpdateLayout();
      Walk(canvas->element(), 1.0f, std::nullopt, *this, clipTo);
    }
    // Leaves the renderer unclipped for whatever the caller draws next.
    ApplyClip(std::nullopt);
    Evict();
    stats.cachedTextures = textures.size() + texts.size() + scaled.size();
    drawnSignature = signature.value();
    drawnAny = true;
  }
};

UiRenderer::UiRenderer() : impl_(std::make_unique<Impl>()) {}
// Defined here, where Impl is complete, as unique_ptr needs the full type to delete it.
UiRenderer::~UiRenderer() = default;

void UiRenderer::Draw(SDL_Renderer* renderer) {
  // Copied on every Draw, so a changed value takes effect from the next frame.
  impl_->cacheFrames = cacheFrames;
  impl_->Draw(renderer);
}

bool UiRenderer::NeedsDraw(SDL_Renderer* renderer) { return impl_->NeedsDraw(renderer); }

const RenderStats& UiRenderer::stats() const { return impl_->stats; }

void UiRenderer::ReleaseTextures() {
  impl_->Release();
  // With the pointer cleared, a later Release makes no SDL calls on a renderer that may be gone by
  // then.
  impl_->renderer = nullptr;
}

}  // namespace kx::ui
