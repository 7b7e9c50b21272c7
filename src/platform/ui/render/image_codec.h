// PNG and JPEG to RGBA pixels and back (PNG only), for asset pictures,
// downloaded pictures and screenshots. Decoding goes through SDL2_image on
// every backend (the headless one included), after a look at the header
// that refuses pictures above 16384 pixels a side or 32 Mi pixels in all
// before anything is allocated; any thread may decode.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kx::ui {

struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // rows from the top, 4 bytes per pixel
  bool empty() const { return width <= 0 || height <= 0; }
  // Pixel (x, y) counted from the top-left; {0,0,0,0} outside.
  struct Pixel {
    uint8_t r, g, b, a;
  };
  Pixel at(int x, int y) const;
};

// PNG or JPEG (told from the first bytes). False with `error` set when the
// data cannot be decoded.
bool DecodeImage(const std::vector<uint8_t>& data, RgbaImage& out, std::string& error);
bool ReadImageFile(const std::string& path, RgbaImage& out, std::string& error);
bool WritePng(const std::string& path, const RgbaImage& image, std::string& error);

}  // namespace kx::ui
