/*
 * Builds textures in memory and wraps them in sprites. Solid, Load and White all end in FromRgba,
 * which assigns the id; Update swaps the pixels under the same id and raises the version. Both
 * pass through Normalize, so the stored buffer matches the stored size.
 */
#include "platform/ui/render/texture.h"

#include <algorithm>

#include "platform/log/log.h"
#include "platform/ui/render/image_codec.h"

namespace kx::ui {
namespace {

// Starts at 1, leaving 0 as the value of a texture not yet numbered; atomic because textures may
// be made on several threads.
std::atomic<uint64_t> g_nextTextureId{1};

// Changes its arguments in place: a 2 x 2 picture with 10 bytes gains six zeros, while 0 x 5
// becomes one transparent pixel.
void Normalize(int& width, int& height, std::vector<uint8_t>& rgba) {
  if (width < 1 || height < 1) {
    width = 1;
    height = 1;
    rgba.assign(4, 0);
    return;
  }
  rgba.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
}

}  // namespace

TexturePtr Texture::FromRgba(int width, int height, std::vector<uint8_t> rgba, std::string name) {
  // make_shared cannot reach the private constructor.
  TexturePtr texture(new Texture());
  Normalize(width, height, rgba);
  texture->width_ = width;
  texture->height_ = height;
  texture->pixels_ = std::move(rgba);
  texture->name_ = std::move(name);
  texture->id_ = g_nextTextureId.fetch_add(1);
  return texture;
}

TexturePtr Texture::Solid(int width, int height, Color color, std::string name) {
  // Clamped before the fill, so 0 x 5 gives a 1 x 5 picture in the colour instead of Normalize's
  // transparent pixel.
  width = std::max(1, width);
  height = std::max(1, height);
  std::vector<uint8_t> rgba(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  for (size_t i = 0; i < rgba.size(); i += 4) {
    rgba[i] = color.r8();
    rgba[i + 1] = color.g8();
    rgba[i + 2] = color.b8();
    rgba[i + 3] = color.a8();
  }
  return FromRgba(width, height, std::move(rgba), std::move(name));
}

TexturePtr Texture::Load(const std::string& path) {
  RgbaImage image;
  std::string error;
  if (!ReadImageFile(path, image, error)) {
    log::Error("[Texture] Load - " + error);
    return nullptr;
  }
  return FromRgba(image.width, image.height, std::move(image.pixels), path);
}

const TexturePtr& Texture::White() {
  static const TexturePtr white = Solid(1, 1, Color::white(), "white");
  return white;
}

void Texture::Update(int width, int height, std::vector<uint8_t> rgba) {
  Normalize(width, height, rgba);
  width_ = width;
  height_ = height;
  pixels_ = std::move(rgba);
  ++version_;
}

Rect Sprite::textureRect() const {
  if (!rect.empty() || !texture) return rect;
  return Rect(0, 0, static_cast<float>(texture->width()), static_cast<float>(texture->height()));
}

SpritePtr MakeSprite(TexturePtr texture, Edges border, std::string name) {
  auto sprite = std::make_shared<Sprite>();
  sprite->texture = std::move(texture);
  sprite->border = border;
  sprite->name = std::move(name);
  return sprite;
}

}  // namespace kx::ui
