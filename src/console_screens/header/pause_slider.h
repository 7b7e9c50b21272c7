// PauseSlider: the slide-to-pause control of the dance view. The player drags
// the knob along the track; released past percentageCompletionToPause of the
// track it raises CommandEvents::OnSlide with the game's pause command (the
// screen manager sends it), otherwise it springs back.
//
// A component on the track element (drags on the knob bubble up to it).
// Measures the track on its first frames with a width. Frame thread only.
#pragma once

#include "json/json.h"
#include "platform/engine/component.h"
#include "platform/engine/weak_ref.h"
#include "platform/ui/animation/easing.h"
#include "platform/ui/input/pointer_events.h"

namespace kx::ui {
class RectTransform;
class Text;
}  // namespace kx::ui

namespace kx {

class PauseSlider : public Component,
                    public ui::IBeginDragHandler,
                    public ui::IDragHandler,
                    public ui::IEndDragHandler {
 public:
  static constexpr int32_t kSlideToPauseLocId = 20003430;

  WeakRef<ui::RectTransform> containerToggle;
  WeakRef<ui::RectTransform> toggleToMove;
  WeakRef<ui::Text> slideToPauseTxt;
  float minDistancePercentage = 0;
  float maxDistancePercentage = 100;
  float percentageCompletionToPause = 90;
  LightJSON::JSONPtr command;
  ui::Ease tweenPauseType = ui::Ease::Linear;
  float tweenDuration = 0.2f;

  float minDistance = 0;
  float maxDistance = 0;
  float completionToPause = 0;
  float sizeHalfToggleToMove = 0;
  float containerWidth = 0;
  bool containerWidthSet = false;
  bool canDrag = false;

  void OnBeginDrag(ui::PointerEventData& eventData) override;
  void OnDrag(ui::PointerEventData& eventData) override;
  void OnEndDrag(ui::PointerEventData& eventData) override;

  float knobX() const;

  // Frames only until the track is measured (a track still without a width
  // waits for the layout's own frame).
  double IdleSeconds() const override;

 protected:
  // Without a track set, this element is the track.
  void Awake() override;
  void Start() override;
  void Update() override;

 private:
  void SpringBack();
  void ShowHint(bool shown);
};

}  // namespace kx
