// GestureLibrary: runs the registered gesture recognizers on the pointer
// samples of PointerInput (one library per host, on the event system
// element; CreateEventSystem adds it).
//
// Units: one unit is one centimetre on the glass. pixelsPerUnit() comes from
// settings.dpi, or Screen::dpi() when that is 0 (the desktop host sets the
// screen's density from the display, 160 when unknown; headless hosts use a
// phone's 440).
//
// Capture: when a touch goes down, the top-most raycast target under it is
// asked whether it captures the touch for itself (a captured touch is not
// seen by any recognizer). The process-wide capture rule answers Yes, No or
// NoOpinion for an element; it is asked for the target and then for each
// ancestor until one answer is not NoOpinion. With no opinion anywhere the
// default applies: by default an interactive control (an element at or
// above the target handling pointer down, click, drag or scroll: buttons,
// fields, scroll areas) captures, and plain pictures and backgrounds do not.
// A touch over nothing is never captured.
//
// Recognizers see samples in order, with the library's tick (time-based
// recognition such as a long press) before every sample and once per frame.
//
// Threading: frame thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/element.h"
#include "platform/ui/gestures/gesture_recognizer.h"
#include "platform/ui/input/pointer_sample.h"

namespace kx::ui {

enum class CaptureResult : int32_t { No = 0, Yes = 1, NoOpinion = 2 };
using CaptureRule = std::function<CaptureResult(Element*)>;

enum class DefaultCapture : int32_t {
  Controls = 0,   // elements with pointer handlers capture
  AnyTarget = 1,  // every raycast target captures
  Never = 2,
};

struct GestureSettings {
  // Dots per inch for the unit conversion; 0: Screen::dpi().
  float dpi = 0;
  DefaultCapture defaultCapture = DefaultCapture::Controls;
};

class GestureLibrary : public Component {
 public:
  // The enabled library (the last one enabled), or null.
  static GestureLibrary* Current();

  GestureSettings settings;
  float dpi() const;
  // Pixels per centimetre.
  float pixelsPerUnit() const;

  // Registered recognizers get every later sample. Adding one twice is
  // ignored.
  void AddGesture(std::shared_ptr<GestureRecognizer> gesture);
  // Also resets it (it forgets its touches).
  void RemoveGesture(const GestureRecognizer* gesture);
  bool HasGesture(const GestureRecognizer* gesture) const;
  size_t gestureCount() const { return gestures_.size(); }

  // The process-wide capture rule (null: none), replaced by each call.
  static void SetCaptureRule(CaptureRule rule);
  static bool HasCaptureRule();
  // Whether a touch going down on `target` is captured.
  bool IsCaptured(Element* target) const;

  // A sample from PointerInput (`target` is the top-most raycast target
  // under it). Hosts feed synthetic input (keyboard arrows as swipes) here
  // directly, with a null target.
  void ProcessSample(const PointerSample& sample, Element* target);
  // The time-based step of every recognizer.
  void Tick(double now);

  // Internal (recognizers): whether `gesture` may leave Possible now; sits
  // out the waiting ones it excludes when it may.
  bool RequestStart(GestureRecognizer& gesture);

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 public:
  // Until the soonest time-out of a recognizer (a long press held, a tap
  // waiting for its lift); samples come with input, which wakes the loop.
  double IdleSeconds() const override;

 protected:
  void OnDestroy() override;

 private:
  void Attach();
  void ExcludeWaiting(GestureRecognizer& running);

  std::vector<std::shared_ptr<GestureRecognizer>> gestures_;
  // Tick's copy of gestures_, kept for its capacity.
  std::vector<std::shared_ptr<GestureRecognizer>> tickList_;
  bool ticking_ = false;
  struct Touch {
    bool captured = false;
  };
  std::map<int, Touch> touches_;
  Subscription inputSubscription_;
  const void* attachedTo_ = nullptr;
};

}  // namespace kx::ui
