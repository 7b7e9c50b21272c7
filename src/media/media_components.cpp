/*
 * Ties the names that layouts use to C++ classes and their members, so that a template can create
 * a component and fill it in. Each Register call opens the entry of one class; chained after it,
 * Ref names a member that refers to another element, widget or component, and Field names a plain
 * value. Nothing is created here: the function only adds entries to the registry it is given.
 */
#include "media/media_components.h"

#include "media/news/news_popup.h"
#include "media/text_scroller/text_scroller.h"
#include "media/video/fullscreen_video_container.h"
#include "media/video/video_widget.h"
#include "platform/ui/widgets/graphic.h"
#include "platform/ui/widgets/image.h"
#include "platform/ui/widgets/selectable.h"
#include "platform/ui/widgets/slider.h"
#include "platform/ui/widgets/text.h"
#include "ui/components/icon_list.h"

namespace kx {

void RegisterMediaComponents(ui::ComponentRegistry& registry) {
  // The strings are the contract with the layouts and need not follow the C++ names: a member can
  // be renamed freely, a string only together with the layouts that use it. VideoWidget tests each
  // of these references before use, so a layout may leave parts out.
  registry.Register<VideoWidget>("VideoWidget")
      .Ref("surfaceButton", &VideoWidget::surfaceButton)
      .Ref("playPauseButton", &VideoWidget::playPauseButton)
      .Ref("fullscreenButton", &VideoWidget::fullscreenButton)
      .Ref("detailsButton", &VideoWidget::detailsButton)
      .Ref("shareButton", &VideoWidget::shareButton)
      .Ref("reportButton", &VideoWidget::reportButton)
      .Ref("slider", &VideoWidget::slider)
      .Ref("timeText", &VideoWidget::timeText)
      .Ref("durationText", &VideoWidget::durationText)
      .Ref("subtitleText", &VideoWidget::subtitleText)
      .Ref("preview", &VideoWidget::preview)
      .Ref("videoImage", &VideoWidget::videoImage)
      .Ref("loadingGroup", &VideoWidget::loadingGroup)
      .Ref("errorGroup", &VideoWidget::errorGroup)
      .Ref("controlsGroup", &VideoWidget::controlsGroup)
      .Ref("bottomBarGroup", &VideoWidget::bottomBarGroup)
      .Ref("extraGroup", &VideoWidget::extraGroup)
      .Ref("detailsGroup", &VideoWidget::detailsGroup)
      .Ref("playPauseIcon", &VideoWidget::playPauseIcon)
      .Ref("fullscreenIcon", &VideoWidget::fullscreenIcon)
      .Ref("detailsIcon", &VideoWidget::detailsIcon)
      .Ref("infoContainer", &VideoWidget::infoContainer)
      .Ref("bottomBar", &VideoWidget::bottomBar)
      .Ref("detailsContainer", &VideoWidget::detailsContainer)
      .Ref("socialContainer", &VideoWidget::socialContainer);
  // sideways is false unless a layout sets it, and the container then stretches over its parent.
  registry.Register<FullscreenVideoContainer>("FullscreenVideoContainer")
      .Ref("tapArea", &FullscreenVideoContainer::tapArea)
      .Field("sideways", &FullscreenVideoContainer::sideways);
  registry.Register<NewsPopup>("NewsPopup")
      .Ref("titleText", &NewsPopup::titleText)
      .Ref("bodyText", &NewsPopup::bodyText)
      .Ref("imageArea", &NewsPopup::imageArea)
      .Ref("videoArea", &NewsPopup::videoArea)
      .Ref("moreInfoButton", &NewsPopup::moreInfoButton);
  // A field the layout leaves out keeps its default from the class. ScrollSpeed is a divisor in
  // TextScroller::Period, so it must be above zero.
  registry.Register<TextScroller>("TextScroller")
      .Field("ScrollSpeed", &TextScroller::ScrollSpeed)
      .Field("ScrollMinimumDuration", &TextScroller::ScrollMinimumDuration)
      .Field("ScrollWaitTime", &TextScroller::ScrollWaitTime)
      .Field("Padding", &TextScroller::Padding);
}

}  // namespace kx
