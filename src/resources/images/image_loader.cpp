/*
 * Binds a raw image to a shared texture for as long as the component is enabled. Load asks the
 * manager for the resource, OnImageLoadedCb keeps the result in receivedTexture, and
 * TryShowReceivedTexture draws and fits it once the view has a width, retried from Update until
 * then. Unload gives the resource back and restores the placeholder. SetImageUrl runs Unload and
 * Load in turn, so one resource is held at a time.
 */
#include "resources/images/image_loader.h"

#include <cmath>
#include <limits>
#include <utility>

#include "platform/engine/element.h"
#include "platform/log/log.h"
#include "platform/ui/layout/rect_transform.h"
#include "resources/images/image_uri.h"
#include "resources/loading/manager.h"

namespace kx::ResourceLoading {

// The offsets are saved before Fit first changes them, as they are the base of every later fit.
void ImageLoader::Awake() {
  imageComponent = GetComponent<ui::RawImage>();
  if (ui::RawImage* image = imageComponent.Get()) {
    ui::RectTransform* rect = image->rectTransform();
    initialOffsetMin = rect->offsetMin();
    initialOffsetMax = rect->offsetMax();
  }
}

void ImageLoader::OnEnable() { Load(); }
void ImageLoader::OnDisable() { Unload(); }
void ImageLoader::Update() { TryShowReceivedTexture(); }

void ImageLoader::SetImageUrl(std::string url) {
  // URLs are not compared, so setting the same one again while active reloads it.
  if (isActiveAndEnabled()) {
    Unload();
    imageUrl_ = std::move(url);
    Load();
  } else {
    imageUrl_ = std::move(url);
  }
}

void ImageLoader::ShowFeedback(bool shown) {
  if (Element* feedback = loadingFeedback.Get()) feedback->SetActive(shown);
}

void ImageLoader::Load() {
  // A view that has drawn nothing yet shows its placeholder while it waits,
  // when its load fails, and when it is bound to no picture at all.
  if (ui::RawImage* image = imageComponent.Get(); image && placeholderTexture && !image->texture()) {
    image->SetTexture(placeholderTexture);
  }
  if (IsNoImage(imageUrl_)) return;
  Manager* manager = Manager::Get();
  if (!manager) return;
  ShowFeedback(true);
  // Stored before LoadResource is called, because OnImageLoadedCb expects to find it set.
  textureResource = manager->NewResource(imageUrl_, Resource::EType::Texture, false);
  if (!textureResource) {
    ShowFeedback(false);
    return;
  }
  manager->LoadResource(textureResource, callback_);
}

void ImageLoader::Unload() {
  if (!textureResource) return;
  if (Manager* manager = Manager::Get()) {
    // Takes the same callback_ object that Load registered. The release after it answers the
    // NewResource call in Load.
    manager->UnloadResource(textureResource, callback_);
    manager->ReleaseResource(textureResource);
  }
  textureResource.reset();
  receivedTexture.reset();
  if (ui::RawImage* image = imageComponent.Get()) image->SetTexture(placeholderTexture);
}

void ImageLoader::OnImageLoadedCb(const ResourcePtr& resource) {
  ShowFeedback(false);
  if (!textureResource) log::Error("OnImageLoadedCb received after unload!");
  // A load that brought no texture leaves the view as it is, with the feedback hidden.
  if (resource && resource->PlatformResource) {
    receivedTexture = resource->PlatformResourceAs<ui::Texture>();
    TryShowReceivedTexture();
  }
}

double ImageLoader::IdleSeconds() const {
  return ReadyView() ? 0.0 : std::numeric_limits<double>::infinity();
}

ui::RawImage* ImageLoader::ReadyView() const {
  ui::RawImage* image = imageComponent.Get();
  if (!receivedTexture || !image) return nullptr;
  // A view not yet laid out has no width, and Fit would compute its ratios from an empty
  // rectangle.
  return image->rectTransform()->rect().width > 0.01f ? image : nullptr;
}

void ImageLoader::TryShowReceivedTexture() {
  ui::RawImage* image = ReadyView();
  if (!image) return;
  // Moving the texture out empties receivedTexture, so Update does not show it again and
  // IdleSeconds stops asking for frames.
  ui::TexturePtr texture = std::move(receivedTexture);
  image->SetTexture(texture);
  Fit(*texture);
}

void ImageLoader::Fit(const ui::Texture& texture) {
  ui::RawImage* image = imageComponent.Get();
  const float t = static_cast<float>(texture.width()) / static_cast<float>(texture.height());
  if (scalingType == ScalingType::Stretch) {
    image->uvRect = ui::Rect(0, 0, 1, 1);
    return;
  }
  ui::RectTransform* rect = image->rectTransform();
  // Back to the saved offsets before measuring; otherwise a new picture would be fitted inside the
  // margins of the last one.
  rect->SetOffsetMin(initialOffsetMin);
  rect->SetOffsetMax(initialOffsetMax);
  const float w = rect->rect().width;
  const float h = rect->rect().height;
  const float r = w / h;
  if (scalingType == ScalingType::Fit && texture.width() != texture.height()) {
    if (t > r) {
      // A texture wider than its view gets equal margins above and below: in a 100 by 75 view with
      // t = 3 the picture is 33.3 high, so p is 20.8, cut to 20.
      const float p = std::trunc((h - w / t) * 0.5f);
      rect->SetOffsetMin({initialOffsetMin.x, initialOffsetMin.y + p});
      rect->SetOffsetMax({initialOffsetMax.x, initialOffsetMax.y - p});
    } else if (t < r) {
      const float p = std::trunc((w - t * h) * 0.5f);
      rect->SetOffsetMin({initialOffsetMin.x + p, initialOffsetMin.y});
      rect->SetOffsetMax({initialOffsetMax.x - p, initialOffsetMax.y});
    }
    return;
  }
  // Reached by Crop and by square textures under Fit. Crop with t = 2, r = 1 gives (0.25, 0, 0.5,
  // 1), the middle half of the width. Fit with t = 1, r = 2 gives (-0.5, 0, 2, 1), the whole
  // picture across half of the view.
  if ((t <= r) == (scalingType == ScalingType::Fit)) {
    image->uvRect = ui::Rect((1 - r / t) * 0.5f, 0, r / t, 1);
  } else {
    image->uvRect = ui::Rect(0, (1 - t / r) * 0.5f, 1, t / r);
  }
}

}  // namespace kx::ResourceLoading
