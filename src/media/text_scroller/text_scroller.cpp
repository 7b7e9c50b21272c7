/*
 * Slides a text that is too wide for its parent to and fro. StartScrolling measures the overhang,
 * widens the text's rectangle and starts a routine that sets the position from OffsetAt on every
 * frame, until StopScrolling ends it and puts the layout back. The overhang is measured once, so
 * after a change of text or frame the scrolling must be stopped and started again.
 */
#include "media/text_scroller/text_scroller.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/element.h"
#include "platform/engine/time.h"
#include "platform/ui/layout/rect_transform.h"
#include "platform/ui/widgets/text.h"

namespace kx {

void TextScroller::Awake() { _text = WeakRef<ui::Text>(GetComponent<ui::Text>()); }

ui::RectTransform* TextScroller::Frame() const {
  Element* parent = element()->parent();
  return parent ? parent->GetComponent<ui::RectTransform>() : nullptr;
}

// With the default fields, an overhang of 90 takes 0.4 + 3 = 3.4 s; one of 30 would need only 1 s
// to move, is raised to 2, and takes 2.4 s.
double TextScroller::Period(float distance) const {
  return ScrollWaitTime + std::max<double>(ScrollMinimumDuration, distance / ScrollSpeed);
}

float TextScroller::OffsetAt(double t, float distance) const {
  const double period = Period(distance);
  const double k = std::floor(t / period);
  // Negative during the wait, which the clamp turns into rest at the starting end.
  double u = (std::fmod(t, period) - ScrollWaitTime) / (period - ScrollWaitTime);
  u = std::clamp(u, 0.0, 1.0);
  u = u * u * (3 - 2 * u);
  // Odd periods run backwards, so each glide starts where the last one ended.
  const double v = static_cast<int64_t>(k) % 2 == 0 ? u : 1 - u;
  // For an overhang of 90 the offset runs from 20 to -110; at 1.9 s, halfway through the move, it
  // is -45.
  return static_cast<float>(Padding - v * (2 * Padding + distance));
}

void TextScroller::StartScrolling() {
  ui::Text* text = _text.Get();
  ui::RectTransform* frame = Frame();
  auto* rect = GetComponent<ui::RectTransform>();
  if (!text || !frame || !rect || _scrolling) return;
  text->SetHorizontalOverflow(ui::HorizontalWrapMode::Overflow);
  const float textWidth = text->preferredWidth();
  const float frameWidth = frame->size().x;
  // A text that fits gets its wrapping back and stays unmoved, and isScrolling remains false.
  if (textWidth <= frameWidth) {
    text->SetHorizontalOverflow(ui::HorizontalWrapMode::Wrap);
    return;
  }
  rect->SetSizeWithCurrentAnchors(0, textWidth);
  _scrolling = true;
  _routine = StartRoutine(Scroll(textWidth - frameWidth));
}

Routine TextScroller::Scroll(float distance) {
  const double start = Time::time();
  auto* rect = GetComponent<ui::RectTransform>();
  while (true) {
    if (rect) rect->SetAnchoredPositionX(OffsetAt(Time::time() - start, distance));
    co_await WaitFrame();
  }
}

void TextScroller::StopScrolling() {
  // Leaves a text that is not scrolling alone, so its own position and width are kept.
  if (!_scrolling) return;
  _scrolling = false;
  StopRoutine(_routine);
  if (ui::Text* text = _text.Get()) text->SetHorizontalOverflow(ui::HorizontalWrapMode::Wrap);
  if (auto* rect = GetComponent<ui::RectTransform>()) {
    rect->SetAnchoredPositionX(0);
    if (ui::RectTransform* frame = Frame()) rect->SetSizeWithCurrentAnchors(0, frame->size().x);
  }
}

}  // namespace kx
