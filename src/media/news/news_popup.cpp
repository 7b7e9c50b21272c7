/*
 * Fills the popup from one news item and chooses between its picture and a video. Setup may be
 * called again on the same popup: it replaces the video widget of the call before and drops the
 * old subscription of the more-info button. Each part of the layout is tested before use, so a
 * missing one is skipped.
 */
#include "media/news/news_popup.h"

#include "media/video/video_widget.h"
#include "platform/device/system_actions.h"
#include "platform/engine/element.h"
#include "platform/ui/templates/template_library.h"
#include "platform/ui/widgets/image.h"
#include "platform/ui/widgets/selectable.h"
#include "platform/ui/widgets/text.h"
#include "resources/images/image_loader.h"

namespace kx {

void NewsPopup::Setup(const NewsService::NewsData& item) {
  if (titleText) titleText->SetText(item.Title);
  if (bodyText) bodyText->SetText(item.Body);
  // A link that is present but empty counts as no video.
  const auto video = item.Links.find("video");
  const bool hasVideo = video != item.Links.end() && !video->second.empty();
  if (videoArea) videoArea->SetActive(hasVideo);
  if (imageArea) imageArea->SetActive(!hasVideo);
  if (hasVideo && videoArea) {
    // The old widget goes first, or a second Setup with a video would stack two in the same area.
    if (VideoWidget* old = _video.Get()) Element::Destroy(old->element());
    auto* widget = ui::TemplateLibrary::Default().Instantiate<VideoWidget>(kVideoWidgetTemplate, videoArea.Get());
    _video = WeakRef<VideoWidget>(widget);
    if (widget) {
      VideoDescriptor descriptor;
      descriptor.VideoUrl = video->second;
      descriptor.PreviewUrl = item.MediaUrl;
      widget->Setup(descriptor);
    }
  } else if (imageArea) {
    auto* loader = imageArea->GetComponent<ResourceLoading::ImageLoader>();
    // The loader is added on first use, and only where there is a raw image to show the picture.
    if (!loader && imageArea->GetComponent<ui::RawImage>()) loader = imageArea->AddComponent<ResourceLoading::ImageLoader>();
    if (loader) loader->SetImageUrl(item.MediaUrl);
  }
  const auto external = item.Links.find("External");
  const bool hasExternal = external != item.Links.end() && !external->second.empty();
  if (ui::Button* more = moreInfoButton.Get()) {
    more->element()->SetActive(hasExternal);
    // Without this, a popup used again would still open the previous item's address.
    _moreInfo.Reset();
    if (hasExternal) {
      // A copy, because the click comes after Setup has returned, when the item may be gone.
      const std::string address = external->second;
      _moreInfo = more->OnClick.Subscribe([address]() { platform::OpenExternalAddress(address); });
    }
  }
}

}  // namespace kx
