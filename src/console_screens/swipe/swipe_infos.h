// SwipeInfos: the gesture surface of a pad. It maps the detector's
// directions to the game's actions (after the axis inversion the player
// chose, or that the first-use step detects from the first horizontal
// swipe), and runs the tap and long-press actions from its own tap and
// long-press recognizers.
//
// A component on the pad's "SwipeContainer"; the recognizers and the
// mapping live while it is enabled (the builder copies the mapping in after
// the pad is made). Frame thread only.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/engine/component.h"
#include "platform/engine/weak_ref.h"
#include "platform/ui/gestures/gesture_library.h"
#include "ui/ui_manager.h"

namespace kx::ui {
class Text;
class TapGestureRecognizer;
class LongPressGestureRecognizer;
}  // namespace kx::ui

namespace kx {

class SwipeDirections;

class SwipeInfos : public Component {
 public:
  using Action = std::function<void()>;

  WeakRef<SwipeDirections> swipeDirection;
  float durationConsiderLongTap = 2;
  WeakRef<ui::Text> infoText;
  bool FTUEAxis = false;

  // Kept only when `action` is set and `direction` has none yet.
  void LinkDirectionCallback(SwipeDirection direction, Action action);
  void LinkTapCallback(Action tap, Action longTap);
  // The first-use hint; its element shows only for a text.
  void SetInfoText(const std::string& text);
  void SetCurrentStep(int step) { FTUEAxis = step == 2; }
  // Installs `rule` as the gesture library's capture rule.
  void InitializeSwipe(ui::CaptureRule rule);

  const std::map<SwipeDirection, Action>& callbackDir() const { return callbackDir_; }
  // What a swipe `direction` does (also the entry of synthetic swipes).
  void OnSwipe(SwipeDirection direction);

 protected:
  // Without a detector set, the one on this element.
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  std::map<SwipeDirection, Action> callbackDir_;
  Action tapCallback_;
  Action longTapCallback_;
  std::shared_ptr<ui::TapGestureRecognizer> tapGesture_;
  std::shared_ptr<ui::LongPressGestureRecognizer> longPress_;
  SubscriptionBag subscriptions_;
};

}  // namespace kx
