#include "platform/ui/render/image_codec.h"

#include <png.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>

namespace kx::ui {
namespace {

bool IsPng(const std::vector<uint8_t>& d) {
  static const uint8_t sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  return d.size() >= 8 && std::memcmp(d.data(), sig, 8) == 0;
}
bool IsJpeg(const std::vector<uint8_t>& d) { return d.size() >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF; }

// The pixel size from the header, so that a hostile picture (pictures come
// from the network too) is refused before its pixels are allocated.
bool PngSize(const std::vector<uint8_t>& d, uint32_t& w, uint32_t& h) {
  // Signature, then the IHDR chunk: length, "IHDR", width, height.
  if (d.size() < 24 || std::memcmp(d.data() + 12, "IHDR", 4) != 0) return false;
  w = (uint32_t{d[16]} << 24) | (uint32_t{d[17]} << 16) | (uint32_t{d[18]} << 8) | d[19];
  h = (uint32_t{d[20]} << 24) | (uint32_t{d[21]} << 16) | (uint32_t{d[22]} << 8) | d[23];
  return true;
}

bool JpegSize(const std::vector<uint8_t>& d, uint32_t& w, uint32_t& h) {
  size_t i = 2;
  while (i + 4 <= d.size()) {
    if (d[i] != 0xFF) return false;
    const uint8_t marker = d[i + 1];
    if (marker == 0xFF) {  // fill byte
      ++i;
      continue;
    }
    if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      i += 2;
      continue;
    }
    if (marker == 0xD9 || marker == 0xDA) return false;  // no frame header before the data
    const size_t length = (size_t{d[i + 2]} << 8) | d[i + 3];
    if (length < 2) return false;
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      if (i + 9 > d.size() || length < 7) return false;
      h = (uint32_t{d[i + 5]} << 8) | d[i + 6];
      w = (uint32_t{d[i + 7]} << 8) | d[i + 8];
      return true;
    }
    i += 2 + length;
  }
  return false;
}

constexpr uint32_t kMaxSide = 16384;
// 128 MiB of RGBA; SDL_image holds up to two more copies while converting.
constexpr uint64_t kMaxPixels = 32ull * 1024 * 1024;

bool DecodeWithSdlImage(const std::vector<uint8_t>& data, bool png, RgbaImage& out, std::string& error) {
  const char* name = png ? "PNG" : "JPEG";
  SDL_Surface* loaded = nullptr;
  {
    // Every load re-runs SDL_image's initialisation, which writes its
    // globals unguarded; pictures are decoded on download threads too.
    static std::mutex loading;
    std::lock_guard<std::mutex> lock(loading);
    SDL_RWops* rw = SDL_RWFromConstMem(data.data(), static_cast<int>(data.size()));
    // The format's own loader: the typed entry point still sniffs for every
    // format it knows, so a JPEG header followed by, say, an SVG document
    // would be drawn as SVG at a size of its own choosing.
    if (rw) {
      loaded = png ? IMG_LoadPNG_RW(rw) : IMG_LoadJPG_RW(rw);
      SDL_RWclose(rw);
    }
    if (!loaded) {
      error = std::string(name) + " decoding failed (" + IMG_GetError() + ")";
      return false;
    }
  }
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  if (!rgba) {
    error = std::string(name) + " conversion failed (" + SDL_GetError() + ")";
    return false;
  }
  const size_t w = static_cast<size_t>(rgba->w);
  const size_t h = static_cast<size_t>(rgba->h);
  std::vector<uint8_t> pixels(w * h * 4);
  SDL_LockSurface(rgba);
  for (size_t y = 0; y < h; ++y) {
    std::memcpy(pixels.data() + y * w * 4, static_cast<const uint8_t*>(rgba->pixels) + y * static_cast<size_t>(rgba->pitch),
                w * 4);
  }
  SDL_UnlockSurface(rgba);
  SDL_FreeSurface(rgba);
  out.width = static_cast<int>(w);
  out.height = static_cast<int>(h);
  out.pixels = std::move(pixels);
  return true;
}

}  // namespace

RgbaImage::Pixel RgbaImage::at(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return {0, 0, 0, 0};
  const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
  return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
}

bool DecodeImage(const std::vector<uint8_t>& data, RgbaImage& out, std::string& error) {
  const bool png = IsPng(data);
  if (!png && !IsJpeg(data)) {
    error = "neither PNG nor JPEG data";
    return false;
  }
  const char* type = png ? "PNG" : "JPEG";
  uint32_t w = 0;
  uint32_t h = 0;
  if (!(png ? PngSize(data, w, h) : JpegSize(data, w, h))) {
    error = std::string("not a readable ") + type + " (no image header)";
    return false;
  }
  if (w == 0 || h == 0 || w > kMaxSide || h > kMaxSide || uint64_t{w} * h > kMaxPixels) {
    error = std::string(type) + " size out of range (" + std::to_string(w) + "x" + std::to_string(h) + ")";
    return false;
  }
  return DecodeWithSdlImage(data, png, out, error);
}

bool ReadImageFile(const std::string& path, RgbaImage& out, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open " + path;
    return false;
  }
  std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!DecodeImage(data, out, error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

namespace {

// Screenshots and gallery pages are written by the hundred (a gallery in
// every language), and at libpng's default level compressing them was most
// of a gallery run. The fastest zlib level with the "sub" filter writes
// several times faster; the screens' flat colours still compress well.
// Plain C locals only: libpng reports errors by longjmp.
bool WritePngFile(FILE* file, const RgbaImage& image, char* message, size_t messageSize) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_write_struct(&png, nullptr);
    std::snprintf(message, messageSize, "out of memory");
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    std::snprintf(message, messageSize, "the picture could not be encoded or written");
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
               PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
  png_set_compression_level(png, 1);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
  png_write_info(png, info);
  const size_t stride = static_cast<size_t>(image.width) * 4;
  for (int y = 0; y < image.height; ++y) {
    png_write_row(png, const_cast<png_bytep>(image.pixels.data() + stride * static_cast<size_t>(y)));
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool WritePng(const std::string& path, const RgbaImage& image, std::string& error) {
  if (image.empty() || image.pixels.size() < static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4) {
    error = "no pixels to write";
    return false;
  }
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    error = "cannot write " + path + " (" + std::strerror(errno) + ")";
    return false;
  }
  char message[128] = {};
  const bool written = WritePngFile(file, image, message, sizeof message);
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed) {
    error = "cannot write " + path + " (" + (written ? std::string("the file could not be closed") : message) + ")";
    std::remove(path.c_str());
    return false;
  }
  return true;
}

}  // namespace kx::ui
