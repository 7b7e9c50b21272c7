// Textures and sprites.
//
// A Texture is a picture in memory: RGBA pixels, 8 bits per channel, rows
// from the top, straight (not premultiplied) alpha. It is shared
// (TexturePtr) and backend-free: each renderer uploads it to its own SDL
// texture on first use and again after Update(), so the same texture draws
// in a desktop window and on the headless screen.
//
// Texture coordinates (uv) are y-up like the rest of the interface: (0, 0) is
// the lower-left corner of the picture, (1, 1) the upper-right.
//
// A Sprite is a rectangle of a texture with nine-slice borders.
//
// Threading: textures may be made on any thread (an image decoder's worker
// hands its pixels over); Update and the draw happen on the frame thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/layout/geometry.h"

namespace kx::ui {

class Texture;
using TexturePtr = std::shared_ptr<Texture>;

enum class FilterMode : int32_t { Point = 0, Bilinear = 1 };

class Texture {
 public:
  // `rgba` holds width * height * 4 bytes (a shorter buffer is padded with
  // transparent pixels, a longer one cut). Sizes below 1 make a 1 x 1
  // transparent texture.
  static TexturePtr FromRgba(int width, int height, std::vector<uint8_t> rgba, std::string name = {});
  // One colour everywhere.
  static TexturePtr Solid(int width, int height, Color color, std::string name = {});
  // A PNG or JPEG file; null (and an error line) when it cannot be read.
  static TexturePtr Load(const std::string& path);
  // A shared 1 x 1 white texture: what untextured graphics draw with.
  static const TexturePtr& White();

  int width() const { return width_; }
  int height() const { return height_; }
  const std::string& name() const { return name_; }
  const std::vector<uint8_t>& pixels() const { return pixels_; }
  // Replaces the pixels (the size may change); renderers re-upload.
  void Update(int width, int height, std::vector<uint8_t> rgba);
  // Bumped by Update.
  uint64_t version() const { return version_; }
  // Process-unique, never reused.
  uint64_t id() const { return id_; }

  FilterMode filterMode = FilterMode::Bilinear;

  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

 private:
  Texture() = default;
  int width_ = 1;
  int height_ = 1;
  std::vector<uint8_t> pixels_;
  std::string name_;
  uint64_t version_ = 1;
  uint64_t id_ = 0;
};

struct Sprite {
  TexturePtr texture;
  // Pixels of the texture, y-up from its lower-left corner; empty = all.
  Rect rect;
  // Nine-slice borders in texture pixels.
  Edges border;
  // Texture pixels per layout unit at a sliced border.
  float pixelsPerUnit = 1;
  std::string name;

  // The used rectangle (the whole texture when `rect` is empty).
  Rect textureRect() const;
  bool hasBorder() const { return border.left > 0 || border.right > 0 || border.top > 0 || border.bottom > 0; }
};
using SpritePtr = std::shared_ptr<const Sprite>;

SpritePtr MakeSprite(TexturePtr texture, Edges border = {}, std::string name = {});

}  // namespace kx::ui
