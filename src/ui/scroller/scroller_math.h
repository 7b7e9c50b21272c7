// The arithmetic of the scroller, apart from any element so that the list
// geometry and the motion curves can be checked on their own.
#pragma once

#include <cstdint>

namespace kx::ui {

enum class ScrollDirection : int32_t { Horizontal = 0, Vertical = 1 };
// Where the focused item rests in the viewport.
enum class AlignmentType : int32_t { Start = 0, Center = 1, End = 2 };
// What releasing a drag does: snap to an item, or free-wheel (None, Manual).
enum class FocusType : int32_t { None = 0, Manual = 1, Snap = 2 };
enum class SnapType : int32_t { None = 0, Aligned = 2 };
enum class UserInteractionType : int32_t { PointerDown = 0, Dragging = 1, FreeWheel = 2, None = 3 };

struct ScrollerPaddings {
  float leading = 0;
  float trailing = 0;
};

// Paddings that let the first and last items reach the alignment point, plus
// the free space a short list leaves, placed by the alignment.
ScrollerPaddings ComputeScrollerPaddings(float viewportSize, float itemSize, int modelCount, AlignmentType alignment,
                                         SnapType snap);

// Item views needed: what fits in the viewport plus one on each side, never
// more than the models unless the list loops (then the models repeat).
int ComputeScrollerViewCount(float viewportSize, float itemSize, int modelCount, bool loop);

// Exponential ease-out reaching exactly 1 at t = 1:
// e^(-s) * t + 1 - e^(-s * t).
float SnapEase(float t, float strength);

// The shortest way round a loop of `count` models for a move of `delta`
// model positions (|result| <= count / 2).
float LoopDelta(float delta, int count);

// Nearest integer, halves to the even neighbour.
int RoundHalfToEven(float value);

// `index` wrapped into [0, count); count <= 0 gives 0.
int WrapIndex(int index, int count);

// Critically damped approach of `target` over about `smoothTime` seconds;
// `velocity` is carried between calls.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime);

}  // namespace kx::ui
