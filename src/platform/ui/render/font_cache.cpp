/*
 * Keeps one process-wide set of open SDL_ttf fonts, ordered by last use. FontFor starts the
 * library on its first call, looks a request up by a composed key, opens the file on a miss and
 * closes the stalest fonts beyond the limit. The cache owns the fonts it returns, so a later
 * FontFor call may close one.
 */
#include "platform/ui/render/font_cache.h"

#include <SDL2/SDL_ttf.h>

#include <list>
#include <set>
#include <unordered_map>

#include "platform/log/log.h"

namespace kx::ui::detail {
namespace {

// Text textures are cached by the renderers, so fonts are only needed when
// a new text appears: a small set of open fonts is plenty.
constexpr size_t kMaxOpenFonts = 48;

struct Cache {
  bool initialized = false;
  bool failed = false;
  std::list<std::string> order;  // most recently used first
  struct Entry {
    TTF_Font* font;
    std::list<std::string>::iterator position;
  };
  std::unordered_map<std::string, Entry> fonts;
  std::set<std::string> reported;

  // Fonts are closed before TTF_Quit, which runs only if TTF_Init succeeded.
  ~Cache() {
    for (auto& [key, entry] : fonts) TTF_CloseFont(entry.font);
    fonts.clear();
    if (initialized && !failed) TTF_Quit();
  }
};

Cache& cache() {
  static Cache c;
  return c;
}

}  // namespace

TTF_Font* FontFor(const std::string& path, int faceIndex, int pixelSize, bool bold, bool italic) {
  Cache& c = cache();
  if (!c.initialized) {
    // Set before the attempt, so a failed start is neither retried nor logged again.
    c.initialized = true;
    if (TTF_Init() != 0) {
      c.failed = true;
      log::Error(std::string("[UiRenderer] FontFor - SDL_ttf could not start: ") + TTF_GetError());
    }
  }
  if (c.failed) return nullptr;
  // The separator keeps the parts distinct: face 1 at size 24 in bold ends in 1, separator, 24b.
  const std::string key = path + '\x1f' + std::to_string(faceIndex) + '\x1f' + std::to_string(pixelSize) +
                          (bold ? "b" : "") + (italic ? "i" : "");
  if (auto it = c.fonts.find(key); it != c.fonts.end()) {
    // splice relinks the node without copying it, so the stored iterator stays valid.
    c.order.splice(c.order.begin(), c.order, it->second.position);
    return it->second.font;
  }
  TTF_Font* font = TTF_OpenFontIndex(path.c_str(), pixelSize, faceIndex);
  if (!font) {
    if (c.reported.insert(path).second)
      log::Error("[UiRenderer] FontFor - cannot open " + path + ": " + TTF_GetError());
    return nullptr;
  }
  TTF_SetFontStyle(font, (bold ? TTF_STYLE_BOLD : 0) | (italic ? TTF_STYLE_ITALIC : 0));
  TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
  c.order.push_front(key);
  c.fonts.emplace(key, Cache::Entry{font, c.order.begin()});
  // The new font sits at the front and eviction takes from the back, so the font about to be
  // returned survives.
  while (c.fonts.size() > kMaxOpenFonts) {
    const std::string oldest = c.order.back();
    c.order.pop_back();
    auto it = c.fonts.find(oldest);
    if (it != c.fonts.end()) {
      TTF_CloseFont(it->second.font);
      c.fonts.erase(it);
    }
  }
  return font;
}

int FontAscent(TTF_Font* font) { return font ? TTF_FontAscent(font) : 0; }

}  // namespace kx::ui::detail
