// ImageLoader: the view of one picture, bound to an image URI. It takes the
// shared texture of that URI from the resource manager while it is active,
// shows a feedback element while it loads and a placeholder when it holds
// nothing, and fits the texture into its raw image by one of three rules.
//
// Threading: frame thread only.
#pragma once

#include <cstdint>
#include <string>

#include "platform/engine/component.h"
#include "platform/engine/weak_ref.h"
#include "platform/ui/layout/geometry.h"
#include "platform/ui/widgets/image.h"
#include "platform/ui/render/texture.h"
#include "resources/loading/resource.h"

namespace kx::ResourceLoading {

enum class ScalingType : int32_t { Fit = 0, Crop = 1, Stretch = 2 };

class ImageLoader : public Component {
 public:
  // Shown while the image loads.
  WeakRef<Element> loadingFeedback;
  // Shown when no image is held.
  ui::TexturePtr placeholderTexture;
  // The drawn picture: the RawImage on this element, taken at creation.
  WeakRef<ui::RawImage> imageComponent;
  ResourcePtr textureResource;
  // A loaded texture not yet shown (the view had no width yet).
  ui::TexturePtr receivedTexture;
  ui::Vector2 initialOffsetMin;
  ui::Vector2 initialOffsetMax;
  ScalingType scalingType = ScalingType::Fit;

  const std::string& ImageUrl() const { return imageUrl_; }
  // While active: unloads the old image and loads the new one; while
  // inactive only remembers it for the next activation.
  void SetImageUrl(std::string url);

  // Only a received texture waiting to be shown needs a frame, and only
  // once its view has a width (asked between frames, so a width the last
  // frame's layout gave counts).
  double IdleSeconds() const override;

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  void Load();
  void Unload();
  void OnImageLoadedCb(const ResourcePtr& resource);
  void TryShowReceivedTexture();
  // The view a received texture can be shown in now, or null.
  ui::RawImage* ReadyView() const;
  void Fit(const ui::Texture& texture);
  void ShowFeedback(bool shown);

  std::string imageUrl_;
  OnResourceLoaded callback_{[this](const ResourcePtr& resource) { OnImageLoadedCb(resource); }};
};

}  // namespace kx::ResourceLoading
