/*
 * Checks the scroller's arithmetic as plain functions, without a scene or a frame loop. Tables
 * cover paddings, view counts, loop distances and rounding, including empty lists and values that
 * are not numbers. The easing and damping functions are sampled step by step instead, because what
 * matters there is the shape of the whole movement and not single values.
 */
#include "ui/scroller/scroller_math.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kx::ui {
namespace {

TEST(ScrollerMathTest, PaddingsAndViewCounts) {
  struct Case {
    float viewport, item;
    int models;
    bool loop;
    AlignmentType alignment;
    SnapType snap;
    float leading, trailing;
    int views;
  };
  // In the first row ceil(1000 / 300) + 2 = 6 views and (1000 - 300) / 2 = 350 on each side. The
  // loop has only three models but still needs 1800 / 300 + 2 = 8 views, while an empty list has
  // none even when it loops.
  const Case cases[] = {
      {1000, 300, 10, false, AlignmentType::Center, SnapType::Aligned, 350, 350, 6},
      // Two items fill 600 of the 700 left by the paddings: no free space.
      {1000, 300, 2, false, AlignmentType::Center, SnapType::Aligned, 350, 350, 2},
      {1000, 300, 2, false, AlignmentType::Start, SnapType::None, 0, 400, 2},
      {1000, 300, 2, false, AlignmentType::End, SnapType::None, 400, 0, 2},
      {1000, 300, 2, false, AlignmentType::Center, SnapType::None, 200, 200, 2},
      {1000, 300, 10, false, AlignmentType::End, SnapType::Aligned, 700, 0, 6},
      {1000, 300, 10, false, AlignmentType::Start, SnapType::Aligned, 0, 700, 6},
      // A loop repeats its models to fill the viewport.
      {1800, 300, 3, true, AlignmentType::Center, SnapType::Aligned, 750, 750, 8},
      {1000, 300, 0, false, AlignmentType::Center, SnapType::Aligned, 500, 500, 0},
      {1000, 300, 0, true, AlignmentType::Center, SnapType::Aligned, 500, 500, 0},
      // A viewport that is an exact number of items still keeps one spare per side.
      {900, 300, 50, false, AlignmentType::Center, SnapType::Aligned, 300, 300, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "viewport " << c.viewport << ", " << c.models << " models, alignment "
                                      << static_cast<int>(c.alignment) << ", snap " << static_cast<int>(c.snap)
                                      << (c.loop ? ", loop" : ""));
    const ScrollerPaddings p = ComputeScrollerPaddings(c.viewport, c.item, c.models, c.alignment, c.snap);
    EXPECT_FLOAT_EQ(p.leading, c.leading);
    EXPECT_FLOAT_EQ(p.trailing, c.trailing);
    EXPECT_EQ(ComputeScrollerViewCount(c.viewport, c.item, c.models, c.loop), c.views);
  }
  // A template without a size shows nothing instead of asking for endless views.
  EXPECT_EQ(ComputeScrollerViewCount(1000, 0, 10, true), 0);
  // 1000 / 1e-9 is a million million, more than an int can hold, and a loop is not capped by its
  // models. The count must therefore have a limit of its own.
  EXPECT_LE(ComputeScrollerViewCount(1000, 1e-9f, 10, true), 100002);
}

TEST(ScrollerMathTest, LoopDeltaTakesTheShortWayRound) {
  struct Case {
    float delta;
    int count;
    float expected;
  };
  // A step of 6 in a ring of 10 is shorter as 4 backwards. Steps longer than the ring are reduced
  // first: 19 becomes 9 and then -1.
  const Case cases[] = {
      {9, 10, -1},  {-9, 10, 1},     {3, 10, 3},     {-3, 10, -3},   {6, 10, -4}, {19, 10, -1},
      {0, 10, 0},   {0.5f, 10, 0.5f}, {9.5f, 10, -0.5f}, {-12, 10, -2}, {1, 3, 1},   {2, 3, -1},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(LoopDelta(c.delta, c.count), c.expected) << c.delta << " in " << c.count;
  }
}

TEST(ScrollerMathTest, RoundingHalvesGoToEven) {
  // Halves go to the even neighbour, so 2.5 gives 2 but 3.5 gives 4. NAN must give 0, as it has no
  // integer value to convert to.
  const std::pair<float, int> cases[] = {{2.5f, 2}, {3.5f, 4}, {-0.5f, 0}, {-1.5f, -2}, {0.49f, 0},
                                         {2.51f, 3}, {7, 7},   {-2.6f, -3}, {NAN, 0}};
  for (const auto& [value, expected] : cases) EXPECT_EQ(RoundHalfToEven(value), expected) << value;
  EXPECT_EQ(WrapIndex(-1, 10), 9);
  EXPECT_EQ(WrapIndex(23, 10), 3);
  // With no models there is no valid index; the result is 0 and no remainder by zero is taken.
  EXPECT_EQ(WrapIndex(4, 0), 0);
}

TEST(ScrollerMathTest, SnapEaseRunsFromZeroToOneWithoutOvershoot) {
  for (float strength : {0.5f, 3.0f, 8.0f}) {
    EXPECT_NEAR(SnapEase(0, strength), 0, 1e-6);
    EXPECT_NEAR(SnapEase(1, strength), 1, 1e-6);
    float previous = 0;
    for (int i = 1; i <= 20; ++i) {
      const float v = SnapEase(static_cast<float>(i) / 20, strength);
      // Strictly greater: the ease may neither stall nor step back between samples, whatever the
      // strength.
      EXPECT_GT(v, previous);
      EXPECT_LE(v, 1.0f + 1e-6f);
      previous = v;
    }
  }
  // An ease-out: most of the way is done in the first half.
  EXPECT_GT(SnapEase(0.5f, 3), 0.7f);
}

TEST(ScrollerMathTest, SmoothDampSettlesOnTheTargetWithoutPassingIt) {
  float position = 300;
  float velocity = 0;
  float lowest = position;
  for (int frame = 0; frame < 120; ++frame) {
    // The velocity is passed by reference and carried from frame to frame, so it has to outlive
    // the loop body.
    position = SmoothDamp(position, 0, velocity, 0.2f, 1.0f / 60);
    lowest = std::min(lowest, position);
  }
  EXPECT_NEAR(position, 0, 0.5f);
  EXPECT_GE(lowest, 0);
  // Moving away at first, it still comes back.
  position = 0;
  // The position starts at 0 with the target at -50, so this speed points the wrong way and must
  // be turned round first.
  velocity = 2000;
  for (int frame = 0; frame < 120; ++frame) position = SmoothDamp(position, -50, velocity, 0.2f, 1.0f / 60);
  EXPECT_NEAR(position, -50, 0.5f);
  // No time, no motion.
  EXPECT_EQ(SmoothDamp(10, 0, velocity, 0.2f, 0), 10);
}

}  // namespace
}  // namespace kx::ui
