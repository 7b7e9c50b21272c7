/*
 * Maps type and member names to the screen, layer, chain and marker classes, so that templates can
 * create them and fill their fields. Plain values are bound with Field, links to other objects
 * with Ref, and enums by value name. UiScreen and UiPopup share one helper, which keeps their
 * bindings equal. The strings are the names templates must use, so renaming one breaks templates
 * that still hold the old name.
 */
#include "ui/register_ui_components.h"

#include "platform/ui/animation/animator.h"
#include "platform/ui/widgets/image.h"
#include "platform/ui/widgets/selectable.h"
#include "ui/back_button.h"
#include "ui/generic_popup.h"
#include "ui/popup_manager.h"
#include "ui/safe_area_spacer.h"
#include "ui/transition_manager.h"
#include "ui/ui_layer.h"
#include "ui/ui_screen.h"

namespace kx {

namespace {
// Binds the UiScreen members for S, which can be UiScreen itself or a class derived from it; a
// field added here reaches both registrations.
template <class S>
void ScreenFields(ui::ComponentTypeBuilder<S> b) {
  b.Field("Name", &UiScreen::Name)
      .Field("IsStackablePopup", &UiScreen::IsStackablePopup)
      .Field("IsCloseButtonShowed", &UiScreen::IsCloseButtonShowed)
      .Field("IsBackButtonShowed", &UiScreen::IsBackButtonShowed)
      .Ref("backButton", &UiScreen::backButton);
}
}  // namespace

void RegisterUiScreenComponents(ui::ComponentRegistry& registry) {
  ScreenFields(registry.Register<UiScreen>("UiScreen"));
  ScreenFields(registry.Register<UiPopup>("UiPopup"));
  registry.Register<UiLayer>("UiLayer");
  registry.Register<TransitionManager>("TransitionManager")
      .Ref("ContentContainer", &TransitionManager::ContentContainer)
      .Ref("overlay", &TransitionManager::overlay);
  registry.Register<GenericPopup>("GenericPopup")
      .Ref("containerPopup", &GenericPopup::containerPopup)
      .Ref("closeButton", &GenericPopup::closeButton)
      .Ref("previousPopupButton", &GenericPopup::previousPopupButton)
      .Ref("waitingTransitionPopup", &GenericPopup::waitingTransitionPopup)
      .Ref("blockPopupClick", &GenericPopup::blockPopupClick);
  registry.Register<PopupManager>("PopupManager")
      .Ref("backgroundImage", &PopupManager::backgroundImage)
      .Ref("genericPopup", &PopupManager::genericPopup)
      .Field("timeAnimationTransition", &PopupManager::timeAnimationTransition);
  registry.Register<BackButton>("BackButton");
  registry.Register<BasicBackButton>("BasicBackButton");
  // The spacer type is written by name: "Bottom" in a template sets SpacerType::Bottom, value 3.
  registry.Register<SafeAreaSpacer>("SafeAreaSpacer")
      .Enum("spacerType", &SafeAreaSpacer::spacerType,
            ui::EnumNames<SpacerType>{{"None", SpacerType::None},
                                      {"Top", SpacerType::Top},
                                      {"Left", SpacerType::Left},
                                      {"Bottom", SpacerType::Bottom},
                                      {"Right", SpacerType::Right}})
      .Field("trigger", &SafeAreaSpacer::trigger);
  registry.Register<FullScreenRectNotch>("FullScreenRectNotch")
      .Ref("fullScreenRect", &FullScreenRectNotch::fullScreenRect);
}

void RegisterUiScreenComponentsOnce(ui::ComponentRegistry& registry) {
  // UiLayer stands for the whole set, since one call registers all of these types. A registry
  // holding UiLayer from elsewhere would be skipped.
  if (!registry.Find("UiLayer")) RegisterUiScreenComponents(registry);
}

}  // namespace kx
