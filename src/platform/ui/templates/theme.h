// The look of the app: a palette for a dance game on a deep indigo night
// (magenta and cyan accents), text sizes, and generated pictures for rounded
// panels and buttons (white, nine-sliced, tinted by the graphic's colour).
//
// Templates name the palette's colours ("color": "accent") and the pictures
// ("sprite": "theme:panel").
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/ui/layout/geometry.h"
#include "platform/ui/render/texture.h"

namespace kx::ui {

struct Palette {
  static constexpr Color background = Color::Bytes(0x16, 0x0E, 0x33);      // deep indigo
  static constexpr Color backgroundTop = Color::Bytes(0x2B, 0x16, 0x5C);   // gradient top
  static constexpr Color panel = Color::Bytes(0x25, 0x1A, 0x52);
  static constexpr Color panelRaised = Color::Bytes(0x33, 0x25, 0x6E);
  static constexpr Color outline = Color::Bytes(0x5B, 0x4A, 0xA8);
  static constexpr Color accent = Color::Bytes(0xFF, 0x2E, 0x93);          // magenta
  static constexpr Color accentPressed = Color::Bytes(0xC9, 0x1B, 0x72);
  static constexpr Color accentCyan = Color::Bytes(0x1F, 0xE0, 0xF0);      // cyan
  static constexpr Color accentYellow = Color::Bytes(0xFF, 0xD2, 0x3F);
  static constexpr Color text = Color::Bytes(0xFF, 0xFF, 0xFF);
  static constexpr Color textMuted = Color::Bytes(0xB9, 0xAE, 0xE6);
  static constexpr Color textDark = Color::Bytes(0x16, 0x0E, 0x33);
  static constexpr Color success = Color::Bytes(0x3D, 0xE0, 0x8C);
  static constexpr Color danger = Color::Bytes(0xFF, 0x55, 0x5E);
  static constexpr Color dim = Color::Bytes(0x08, 0x04, 0x18, 0xB8);        // behind popups
};

// Font sizes in layout units (reference width 1080).
struct FontSizes {
  static constexpr float display = 88;
  static constexpr float title = 60;
  static constexpr float heading = 48;
  static constexpr float body = 40;
  static constexpr float button = 44;
  static constexpr float caption = 32;
};

class Theme {
 public:
  // A palette colour by name ("background", "panel", "accent",
  // "accentCyan", "text", "textMuted", "dim", ...), any letter case.
  static std::optional<Color> FindColor(std::string_view name);
  // A generated picture by name:
  //   panel        rounded rectangle, radius 40, nine-sliced
  //   panelSmall   radius 24
  //   pill         fully rounded ends (buttons), radius 60
  //   outline      rounded frame 4 units thick, radius 40
  //   circle       disc, 128 px
  //   gradient     vertical white gradient, opaque at the top
  //   glow         soft round spot for highlights
  // Made once and shared. Null for an unknown name.
  static SpritePtr FindSprite(std::string_view name);

  // A white rounded rectangle, antialiased, `radius` pixels, with a
  // `thickness` frame only when thickness > 0.
  static TexturePtr RoundedRect(int width, int height, int radius, int thickness = 0);
};

}  // namespace kx::ui
