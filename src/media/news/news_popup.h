// NewsPopup: one news item as a stackable popup: its title and body, its
// picture or, when its links have a "video", a video widget playing it with
// the picture as preview, and a more-info button for an "External" link.
//
// A component on the popup's root (media_news_popup); frame thread only.
#pragma once

#include "online/services/news_service.h"
#include "platform/engine/component.h"
#include "platform/engine/event.h"
#include "platform/engine/weak_ref.h"

namespace kx::ui {
class Button;
class Text;
}  // namespace kx::ui

namespace kx {

class VideoWidget;

class NewsPopup : public Component {
 public:
  static constexpr const char* kVideoWidgetTemplate = "media_video_widget";

  WeakRef<ui::Text> titleText, bodyText;
  WeakRef<Element> imageArea, videoArea;
  WeakRef<ui::Button> moreInfoButton;

  void Setup(const NewsService::NewsData& item);
  VideoWidget* videoWidget() const { return _video.Get(); }

 private:
  WeakRef<VideoWidget> _video;
  Subscription _moreInfo;
};

}  // namespace kx
