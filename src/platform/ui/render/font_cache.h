// The SDL_ttf fonts of the renderers: one open font per file, face, pixel
// size and synthetic style, opened on first use and closed when too many
// are open. Frame thread only.
#pragma once

#include <string>

typedef struct _TTF_Font TTF_Font;

namespace kx::ui::detail {

// Null (logged once per file) when the file cannot be opened.
TTF_Font* FontFor(const std::string& path, int faceIndex, int pixelSize, bool bold, bool italic);
// The ascent in pixels of a font returned by FontFor.
int FontAscent(TTF_Font* font);

}  // namespace kx::ui::detail
