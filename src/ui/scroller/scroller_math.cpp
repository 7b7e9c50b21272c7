/*
 * Pure arithmetic for the scroller: padding, view count, easing, shortest way round a loop,
 * rounding, index wrapping and spring damping. Nothing is kept between calls; SmoothDamp's
 * velocity belongs to the caller, who must pass the same variable each frame.
 */
#include "ui/scroller/scroller_math.h"

#include <algorithm>
#include <cmath>

namespace kx::ui {

ScrollerPaddings ComputeScrollerPaddings(float viewportSize, float itemSize, int modelCount, AlignmentType alignment,
                                         SnapType snap) {
  ScrollerPaddings p;
  if (snap == SnapType::Aligned) {
    // Goes negative when an item is larger than the viewport, which still lets it line up.
    const float rest = viewportSize - itemSize;
    switch (alignment) {
      case AlignmentType::End: p.leading = rest; break;
      case AlignmentType::Center: p.leading = p.trailing = rest / 2; break;
      case AlignmentType::Start: p.trailing = rest; break;
    }
  }
  // Viewport 500, two items of 100, centred: unsnapped, 300 is free and each side gets 150;
  // aligned, the padding is already 200 a side and nothing is free.
  const float used = p.leading + itemSize * static_cast<float>(std::max(modelCount, 0)) + p.trailing;
  const float free = std::max(viewportSize - used, 0.0f);
  switch (alignment) {
    case AlignmentType::End: p.leading += free; break;
    case AlignmentType::Center:
      p.leading += free / 2;
      p.trailing += free / 2;
      break;
    case AlignmentType::Start: p.trailing += free; break;
  }
  return p;
}

int ComputeScrollerViewCount(float viewportSize, float itemSize, int modelCount, bool loop) {
  // The negated comparison also rejects a NaN size.
  if (modelCount <= 0 || !(itemSize > 0)) return 0;
  const double fit = std::ceil(static_cast<double>(std::max(viewportSize, 0.0f)) / itemSize);
  // A degenerate item size (a template without its minimum size) must not
  // ask for millions of views.
  const int visible = static_cast<int>(std::min(fit, 100000.0));
  // Viewport 500 and items of 200 give 3 + 2 = 5 views; a loop may need more views than models, so
  // it isn't capped.
  const int wanted = visible + 2;
  return loop ? wanted : std::min(modelCount, wanted);
}

float SnapEase(float t, float strength) {
  // The first term makes the curve end at exactly 1 when t is 1; strength 0 gives a straight line.
  return std::exp(-strength) * t + 1.0f - std::exp(-strength * t);
}

float LoopDelta(float delta, int count) {
  if (count <= 0) return delta;
  const float n = static_cast<float>(count);
  const float c = std::fmod(delta, n);
  const float sign = c > 0 ? 1.0f : (c < 0 ? -1.0f : 0.0f);
  // With 5 items, a delta of 4 becomes -1.
  const float other = c - n * sign;
  return std::fabs(c) < std::fabs(other) ? c : other;
}

int RoundHalfToEven(float value) {
  if (std::isnan(value)) return 0;
  // Keeps the cast to int in range.
  value = std::clamp(value, -1e9f, 1e9f);
  const double down = std::floor(static_cast<double>(value));
  const double rest = static_cast<double>(value) - down;
  double r = down;
  if (rest > 0.5) {
    r = down + 1;
  } else if (rest == 0.5) {
    // 2.5 gives 2, 3.5 gives 4.
    r = std::fmod(down, 2.0) == 0 ? down : down + 1;
  }
  return static_cast<int>(r);
}

int WrapIndex(int index, int count) {
  if (count <= 0) return 0;
  const int r = index % count;
  // C++ remainders take the dividend's sign: -1 of 5 becomes 4.
  return r < 0 ? r + count : r;
}

float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime) {
  smoothTime = std::max(0.0001f, smoothTime);
  // Also guards the division by deltaTime below; velocity is left alone.
  if (!(deltaTime > 0)) return current;
  const float omega = 2.0f / smoothTime;
  const float x = omega * deltaTime;
  const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  const float change = current - target;
  const float temp = (velocity + omega * change) * deltaTime;
  velocity = (velocity - omega * temp) * decay;
  float output = target + (change + temp) * decay;
  // Never overshoot the target.
  if ((target - current > 0) == (output > target)) {
    output = target;
    velocity = (output - target) / deltaTime;
  }
  return output;
}

}  // namespace kx::ui
