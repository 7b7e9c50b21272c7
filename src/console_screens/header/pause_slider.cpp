/*
 * Measures the slider's track, moves the knob with the finger and decides on release whether the
 * slide counts. Update() has to measure first, since the drag limits and the completion mark all
 * come from the track's width. A drag then runs from OnBeginDrag, which sets canDrag, through
 * OnDrag to OnEndDrag, and the other two do nothing while canDrag is false.
 */
#include "console_screens/header/pause_slider.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "localization/localization_manager.h"
#include "platform/engine/element.h"
#include "platform/ui/animation/tween.h"
#include "platform/ui/layout/rect_transform.h"
#include "platform/ui/widgets/text.h"
#include "ui/command_events.h"

namespace kx {

void PauseSlider::Awake() {
  if (!containerToggle) containerToggle = ui::RectOf(element());
}

void PauseSlider::Start() {
  // The title the game gave its pause action, when it gave one, stays.
  if (slideToPauseTxt && slideToPauseTxt->text().empty()) {
    slideToPauseTxt->SetText(LocalizationManager::TryGetLocalizedString(kSlideToPauseLocId, "Slide to pause"));
  }
}

double PauseSlider::IdleSeconds() const {
  const bool measuring = !containerWidthSet && containerToggle && toggleToMove &&
                         (containerWidth != 0 || containerToggle->rect().width != 0);
  return measuring ? 0.0 : std::numeric_limits<double>::infinity();
}

void PauseSlider::Update() {
  if (containerWidthSet || !containerToggle || !toggleToMove) return;
  // A width of 0 means the layout has not sized the track yet, so this repeats. The first width
  // found is stored, and the limits follow on the next update.
  if (containerWidth == 0) {
    containerWidth = containerToggle->rect().width;
    return;
  }
  // With the default percentages, a track 300 wide and a knob 40 wide, the limits are 0 and 300,
  // the mark is 270 and the knob starts at 20, its centre half a knob inside the track.
  minDistance = minDistancePercentage / 100 * containerWidth;
  maxDistance = maxDistancePercentage / 100 * containerWidth;
  completionToPause = containerWidth * percentageCompletionToPause / 100;
  sizeHalfToggleToMove = toggleToMove->rect().width / 2;
  toggleToMove->SetAnchoredPositionX(sizeHalfToggleToMove + minDistance);
  containerWidthSet = true;
}

float PauseSlider::knobX() const { return toggleToMove ? toggleToMove->anchoredPosition().x : 0; }

void PauseSlider::ShowHint(bool shown) {
  if (slideToPauseTxt) slideToPauseTxt->element()->SetActive(shown);
}

void PauseSlider::OnBeginDrag(ui::PointerEventData& eventData) {
  Element* under = eventData.pointerCurrentRaycast.Get();
  // The knob is recognised by its element's name, so a drag that starts elsewhere on the track
  // moves nothing.
  canDrag = toggleToMove && under && under->name() == toggleToMove->element()->name();
  if (canDrag) {
    // A spring-back still running would go on moving the knob under the finger.
    ui::Tween::CancelAll(this);
    ShowHint(false);
  }
}

void PauseSlider::OnDrag(ui::PointerEventData& eventData) {
  if (!canDrag || !toggleToMove) return;
  ui::RectTransform* track = containerToggle ? containerToggle.Get() : ui::RectOf(element());
  // Pointer movement in the track's own units.
  const float dx = track->ScreenToLocal(eventData.position).x - track->ScreenToLocal(eventData.position - eventData.delta).x;
  const float low = minDistance + sizeHalfToggleToMove;
  // std::clamp needs low <= high, which would fail for a knob wider than the track.
  const float high = std::max(low, maxDistance - sizeHalfToggleToMove);
  toggleToMove->SetAnchoredPositionX(std::clamp(knobX() + dx, low, high));
}

void PauseSlider::OnEndDrag(ui::PointerEventData& /*eventData*/) {
  if (!canDrag) return;
  canDrag = false;
  auto& onSlide = CommandEvents::OnSlide();
  // When the slide counts, the knob stays where it was released. With no command or no listener
  // nothing would act on it, so the knob goes back instead.
  if (knobX() > completionToPause && command && onSlide.handlerCount() > 0) {
    onSlide.Raise(command);
    return;
  }
  SpringBack();
}

void PauseSlider::SpringBack() {
  if (!toggleToMove) return;
  // The tween holds the knob weakly, as the knob may be destroyed before the tween ends.
  WeakRef<ui::RectTransform> knob = toggleToMove;
  ui::Tween::To(this, knobX(), minDistance + sizeHalfToggleToMove, tweenDuration,
                [knob](float x) {
                  if (knob) knob->SetAnchoredPositionX(std::trunc(x));
                })
      .SetEase(tweenPauseType)
      .OnComplete([this] { ShowHint(true); });
}

}  // namespace kx
