/*
 * Looks up theme colours by name and draws the theme's sprites in code, without picture files.
 * FindSprite normalises the name, and on a cache miss Make picks the shape, computes its alpha
 * pixel by pixel through WhiteWithAlpha and wraps the texture in a sprite. All shapes are white
 * and differ only in alpha. The sprite cache is shared by all callers and guarded by a mutex.
 */
#include "platform/ui/templates/theme.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <mutex>

namespace kx::ui {
namespace {

// Compares without regard to case. The cast to unsigned char is needed because std::tolower is
// undefined for negative values other than EOF.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// Signed distance from p to a rounded box centred at the origin.
float RoundedBoxDistance(float px, float py, float halfW, float halfH, float radius) {
  // Measures from an inner box shrunk by the radius, then takes the radius off again. With half
  // sizes 64 and radius 40, the point (64, 0) gives qx 40 and qy -24, so 40 + 0 - 40 = 0: on the
  // edge. The centre gives -64.
  const float qx = std::fabs(px) - (halfW - radius);
  const float qy = std::fabs(py) - (halfH - radius);
  const float ox = std::max(qx, 0.0f);
  const float oy = std::max(qy, 0.0f);
  return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - radius;
}

// Smooths the edge over one pixel: distance -0.5 gives 1, 0 gives 0.5 and 0.5 gives 0.
float Coverage(float distance) { return std::clamp(0.5f - distance, 0.0f, 1.0f); }

// White pixels with the alpha of `alphaAt(x, y)` (pixel centres, rows from
// the top). Transparent pixels stay white so filtering leaves no dark seams.
template <class Fn>
TexturePtr WhiteWithAlpha(int w, int h, std::string name, Fn&& alphaAt) {
  std::vector<uint8_t> rgba(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 255);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const float a = std::clamp(alphaAt(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f), 0.0f, 1.0f);
      rgba[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4 + 3] =
          static_cast<uint8_t>(std::lround(a * 255));
    }
  }
  return Texture::FromRgba(w, h, std::move(rgba), std::move(name));
}

SpritePtr Make(std::string_view name) {
  auto sprite = [&](TexturePtr t, float border) {
    return MakeSprite(std::move(t), Edges{border, border, border, border}, std::string("theme:") + std::string(name));
  };
  // The border is 4 wider than the radius here and in the other panel shapes, so the rounded
  // corner lies wholly inside the corner part of the sprite.
  if (SameName(name, "panel")) return sprite(Theme::RoundedRect(128, 128, 40), 44);
  if (SameName(name, "panelSmall")) return sprite(Theme::RoundedRect(64, 64, 24), 28);
  if (SameName(name, "pill")) return sprite(Theme::RoundedRect(160, 128, 64), 64);
  if (SameName(name, "outline")) return sprite(Theme::RoundedRect(128, 128, 40, 4), 44);
  if (SameName(name, "circle")) return sprite(Theme::RoundedRect(128, 128, 64), 0);
  if (SameName(name, "gradient")) {
    return sprite(WhiteWithAlpha(4, 256, "theme:gradient", [](float, float y) { return 1 - y / 256.0f; }), 0);
  }
  if (SameName(name, "glow")) {
    return sprite(WhiteWithAlpha(128, 128, "theme:glow",
                                 [](float x, float y) {
                                   const float dx = (x - 64) / 64;
                                   const float dy = (y - 64) / 64;
                                   const float d = std::min(1.0f, std::sqrt(dx * dx + dy * dy));
                                   // Squaring makes the glow fall off quickly: halfway out alpha
                                   // is 0.25. The distance is capped at 1, so the corners are
                                   // fully transparent.
                                   return (1 - d) * (1 - d);
                                 }),
                  0);
  }
  return nullptr;
}

}  // namespace

std::optional<Color> Theme::FindColor(std::string_view name) {
  static const std::pair<std::string_view, Color> kColors[] = {
      {"background", Palette::background},
      {"backgroundTop", Palette::backgroundTop},
      {"panel", Palette::panel},
      {"panelRaised", Palette::panelRaised},
      {"outline", Palette::outline},
      {"accent", Palette::accent},
      {"accentPressed", Palette::accentPressed},
      {"accentCyan", Palette::accentCyan},
      {"accentYellow", Palette::accentYellow},
      {"text", Palette::text},
      {"textMuted", Palette::textMuted},
      {"textDark", Palette::textDark},
      {"success", Palette::success},
      {"danger", Palette::danger},
      {"dim", Palette::dim},
      {"white", Color::white()},
      {"black", Color::black()},
      {"clear", Color::clear()},
  };
  for (const auto& [n, c] : kColors) {
    if (SameName(n, name)) return c;
  }
  return std::nullopt;
}

SpritePtr Theme::FindSprite(std::string_view name) {
  static std::mutex mutex;
  static std::map<std::string, SpritePtr, std::less<>> cache;
  // Held while the sprite is drawn too, so two threads asking for the same new name do not draw it
  // twice.
  std::lock_guard<std::mutex> lock(mutex);
  std::string key(name);
  for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  SpritePtr sprite = Make(name);
  // Unknown names are not stored, so the cache cannot grow beyond the names Make knows.
  if (sprite) cache.emplace(key, sprite);
  return sprite;
}

TexturePtr Theme::RoundedRect(int width, int height, int radius, int thickness) {
  width = std::max(1, width);
  height = std::max(1, height);
  const float halfW = static_cast<float>(width) * 0.5f;
  const float halfH = static_cast<float>(height) * 0.5f;
  // Limits the radius to half the shorter side, which turns a square into a circle: 128 by 128
  // with radius 200 uses 64.
  const float r = std::clamp(static_cast<float>(radius), 0.0f, std::min(halfW, halfH));
  const float t = static_cast<float>(thickness);
  return WhiteWithAlpha(width, height, "rounded", [&](float x, float y) {
    const float px = x - halfW;
    const float py = y - halfH;
    const float outer = Coverage(RoundedBoxDistance(px, py, halfW, halfH, r));
    if (t <= 0) return outer;
    // An outline is the full shape minus a smaller one. For radius 40 and thickness 4 the inner
    // shape has radius 36, so both curves share a centre and the line keeps its width around
    // corners.
    const float inner = Coverage(RoundedBoxDistance(px, py, halfW - t, halfH - t, std::max(0.0f, r - t)));
    return outer * (1 - inner);
  });
}

}  // namespace kx::ui
