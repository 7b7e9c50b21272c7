/*
 * Tells a component registry which console screen types a template may name and which of their
 * members it may set. One function registers the whole set; the other is the guarded entry, which
 * brings in the screen library's types, then the interface components, then this set, where they
 * are absent. The registry is the only state the two share: finding a type's name in it is what
 * marks a set as done.
 */
#include "console_screens/console_screen_components.h"

#include "console_screens/buttons/simple_button.h"
#include "console_screens/header/header_in_game.h"
#include "console_screens/header/pause_slider.h"
#include "console_screens/keyboard/text_field_popup.h"
#include "console_screens/profile/player_pref_displays.h"
#include "console_screens/screen_anchors.h"
#include "console_screens/swipe/shortcut_groups.h"
#include "console_screens/swipe/swipe_directions.h"
#include "console_screens/swipe/swipe_infos.h"
#include "console_screens/swipe/swipe_overlay.h"
#include "console_screens/swipe/swipe_trail.h"
#include "platform/ui/templates/component_registry.h"
#include "platform/ui/widgets/input_field.h"
#include "platform/ui/widgets/mesh_graphic.h"
#include "platform/ui/widgets/selectable.h"
#include "platform/ui/widgets/text.h"
#include "resources/images/image_loader.h"
#include "ui/components/interface_components.h"
#include "ui/register_ui_components.h"

namespace kx {

namespace {

// P must derive from AbstractPlayerPref, because the customComponent member bound here belongs to
// that base. The builder is returned so that the caller can chain members of P itself, as
// PlayerPrefPortraitBorder does with IsFront.
template <class P>
ui::ComponentTypeBuilder<P> Pref(ui::ComponentRegistry& registry, const char* name) {
  return registry.Register<P>(name).Ref("customComponent", &AbstractPlayerPref::customComponent);
}

}  // namespace

// Apart from ImageLoader, nothing here checks for an earlier registration, so a caller that can't
// be sure of the registry's contents goes through RegisterConsoleScreenComponentsOnce. The strings
// are the names templates use: a C++ member can be renamed freely as long as its string stays.
void RegisterConsoleScreenComponents(ui::ComponentRegistry& registry) {
  using ResourceLoading::ImageLoader;
  using ResourceLoading::ScalingType;
  // An ImageLoader that is already in the registry is kept as it is instead of being registered a
  // second time.
  if (!registry.Find("ImageLoader")) {
    registry.Register<ImageLoader>("ImageLoader")
        .Enum("scalingType", &ImageLoader::scalingType,
              ui::EnumNames<ScalingType>{{"Fit", ScalingType::Fit}, {"Crop", ScalingType::Crop},
                                         {"Stretch", ScalingType::Stretch}})
        .Ref("loadingFeedback", &ImageLoader::loadingFeedback);
  }
  registry.Register<SimpleButton>("SimpleButton")
      .Field("IsBack", &SimpleButton::IsBack)
      .Field("IsShortcut", &SimpleButton::IsShortcut)
      .Ref("IconLoader", &SimpleButton::IconLoader)
      .Ref("Text", &SimpleButton::Text);
  registry.Register<NavigationItem>("NavigationItem").Ref("BackBtn", &NavigationItem::BackBtn);
  registry.Register<DanceView>("DanceView")
      .Ref("SelectedCoachContainer", &DanceView::SelectedCoachContainer)
      .Ref("DanceBanner2019Container", &DanceView::DanceBanner2019Container)
      .Ref("SliderPauseContainer", &DanceView::SliderPauseContainer);
  registry.Register<WaitingScreenController>("WaitingScreenController")
      .Ref("WaitingMessageText", &WaitingScreenController::WaitingMessageText)
      .Ref("cardAnchor", &WaitingScreenController::cardAnchor)
      .Field("cardBanner", &WaitingScreenController::cardBanner);
  // The three swipeMode strings map to the recognizer's end modes, so a template depends on these
  // names and not on the enum's numeric values.
  registry.Register<SwipeDirections>("SwipeDirections")
      .Field("swipeTouchCount", &SwipeDirections::swipeTouchCount)
      .Field("minimumDistanceUnits", &SwipeDirections::minimumDistanceUnits)
      .Field("minimumDirectionThresholds", &SwipeDirections::minimumDirectionThresholds)
      .Field("minimumSpeedUnits", &SwipeDirections::minimumSpeedUnits)
      .Enum("swipeMode", &SwipeDirections::swipeMode,
            ui::EnumNames<ui::SwipeGestureRecognizerEndMode>{
                {"EndImmediately", ui::SwipeGestureRecognizerEndMode::EndImmediately},
                {"EndContinuously", ui::SwipeGestureRecognizerEndMode::EndContinuously},
                {"EndWhenTouchEnds", ui::SwipeGestureRecognizerEndMode::EndWhenTouchEnds}})
      .Field("allowContinuousSwipe", &SwipeDirections::allowContinuousSwipe)
      .Field("timeUntilLongSwipe", &SwipeDirections::timeUntilLongSwipe)
      .Field("frameToSendInputs", &SwipeDirections::frameToSendInputs)
      .Field("offsetSwipePercentage", &SwipeDirections::offsetSwipePercentage);
  // RegisterConsoleScreenComponentsOnce looks up this name to learn whether the set is in.
  // Renaming it here alone would make every call of that function register the set again.
  registry.Register<SwipeInfos>("SwipeInfos")
      .Ref("swipeDirection", &SwipeInfos::swipeDirection)
      .Field("durationConsiderLongTap", &SwipeInfos::durationConsiderLongTap)
      .Ref("infoText", &SwipeInfos::infoText);
  registry.Register<SwipeTrail>("SwipeTrail")
      .Ref("swipeDirection", &SwipeTrail::swipeDirection)
      .Ref("lineRenderer", &SwipeTrail::lineRenderer)
      .Field("maxIndex", &SwipeTrail::maxIndex);
  registry.Register<SwipeOverlay>("SwipeOverlay").Refs("buttons", &SwipeOverlay::buttons);
  registry.Register<ActionContainerSwipeVersion>("ActionContainerSwipeVersion")
      .Field("GeneralShortcutContainer", &ActionContainerSwipeVersion::GeneralShortcutContainer);
  registry.Register<GenericShortCut>("GenericShortCut").Field("buttonTemplate", &GenericShortCut::buttonTemplate);
  // A template has to spell sorcutType just as the string does.
  registry.Register<SpecificShortCut>("SpecificShortCut")
      .Enum("sorcutType", &SpecificShortCut::sorcutType,
            ui::EnumNames<ShortcutType>{{"NONE", ShortcutType::NONE}, {"GENERIC", ShortcutType::GENERIC}});
  // HeaderInGame's methods test each reference they use, so a header template without, say, the
  // link pictures still shows its pairing code.
  registry.Register<HeaderInGame>("HeaderInGame")
      .Ref("openSettings", &HeaderInGame::openSettings)
      .Ref("backButton", &HeaderInGame::backButton)
      .Ref("roomNumberCont", &HeaderInGame::roomNumberCont)
      .Ref("roomNumberTxt", &HeaderInGame::roomNumberTxt)
      .Ref("linkGood", &HeaderInGame::linkGood)
      .Ref("linkWeak", &HeaderInGame::linkWeak)
      .Ref("linkLost", &HeaderInGame::linkLost);
  // The distances are percentages of the track's width, which PauseSlider turns into track units
  // once it has measured the track. The pause command is not bound here, so a template can't
  // supply it: it has to be set on the component at run time.
  registry.Register<PauseSlider>("PauseSlider")
      .Ref("containerToggle", &PauseSlider::containerToggle)
      .Ref("toggleToMove", &PauseSlider::toggleToMove)
      .Ref("slideToPauseTxt", &PauseSlider::slideToPauseTxt)
      .Field("minDistancePercentage", &PauseSlider::minDistancePercentage)
      .Field("maxDistancePercentage", &PauseSlider::maxDistancePercentage)
      .Field("percentageCompletionToPause", &PauseSlider::percentageCompletionToPause)
      .Enum("tweenPauseType", &PauseSlider::tweenPauseType, ui::EaseNames())
      .Field("tweenDuration", &PauseSlider::tweenDuration);
  // Without InputField the popup opens no keyboard, and submitting sends an empty text.
  registry.Register<TextFieldPopup>("TextFieldPopup")
      .Ref("InputField", &TextFieldPopup::InputField)
      .Ref("ValidateButton", &TextFieldPopup::ValidateButton)
      .Ref("CancelButton", &TextFieldPopup::CancelButton)
      .Ref("TopMenuContainer", &TextFieldPopup::TopMenuContainer)
      .Ref("ChangePlayerNameContainer", &TextFieldPopup::ChangePlayerNameContainer);
  Pref<PlayerPrefName>(registry, "PlayerPrefName");
  Pref<PlayerPrefColor>(registry, "PlayerPrefColor");
  Pref<PlayerPrefAlias>(registry, "PlayerPrefAlias");
  Pref<PlayerPrefImage>(registry, "PlayerPrefImage");
  Pref<PlayerPrefPortraitBorder>(registry, "PlayerPrefPortraitBorder")
      .Field("IsFront", &PlayerPrefPortraitBorder::IsFront);
}

// Each test looks at one type that stands for its set: LocalizedText for the interface components,
// SwipeInfos for the types above. Registering either name on its own beforehand would make the
// rest of its set be skipped.
void RegisterConsoleScreenComponentsOnce(ui::ComponentRegistry& registry) {
  RegisterUiScreenComponentsOnce(registry);
  // The tests ask the registry passed in, not a static flag, so a second registry gets its own
  // full set.
  if (!registry.Find("LocalizedText")) RegisterInterfaceComponents(registry);
  if (!registry.Find("SwipeInfos")) RegisterConsoleScreenComponents(registry);
}

}  // namespace kx
