// TextScroller: makes one line of text that is wider than its frame glide
// back and forth. The text rests for ScrollWaitTime at each end, then moves
// to the other end with an ease-in-out, at ScrollSpeed units per second but
// taking at least ScrollMinimumDuration, Padding units beyond each edge.
//
// On the text's element; its parent's rectangle is the frame (clip it with
// a RectMask). Frame thread only.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/routine.h"
#include "platform/engine/weak_ref.h"

namespace kx::ui {
class Text;
class RectTransform;
}  // namespace kx::ui

namespace kx {

class TextScroller : public Component {
 public:
  float ScrollSpeed = 30;
  float ScrollMinimumDuration = 2;
  float ScrollWaitTime = 0.4f;
  float Padding = 20;

  void StartScrolling();
  void StopScrolling();
  bool isScrolling() const { return _scrolling; }

  // The period of one glide for a text `distance` units wider than its
  // frame, and its horizontal offset `t` seconds after the start.
  double Period(float distance) const;
  float OffsetAt(double t, float distance) const;

 protected:
  void Awake() override;

 private:
  Routine Scroll(float distance);
  ui::RectTransform* Frame() const;

  WeakRef<ui::Text> _text;
  RoutineHandle _routine;
  bool _scrolling = false;
};

}  // namespace kx
