/*
 * Checks how the UI turns anchors, pivots, offsets and scales into screen rectangles, and how
 * layout groups then place their children. A test builds a small tree with Box or Cell, sets a few
 * properties and compares worldRect(), rect() or a cached value with numbers worked out by hand.
 * Geometry is read straight after a change, while group results need a layout pass first, run
 * either by Canvas::ForceUpdateCanvases() or by stepping the driver. World rectangles are in
 * screen pixels with y up, whereas rect(), positions and sizes are in canvas units, so the two
 * differ once the canvas factor is not 1.
 */
#include <gtest/gtest.h>

#include "platform/ui/ui_fixture.h"

namespace kx::ui::testing {
namespace {

// Parent: 400 x 200 at the canvas's lower-left corner (screen pixels, y up).
struct RectCase {
  // Becomes the suffix of the generated test's name, so it has to be unique and hold only letters,
  // digits or underscores.
  const char* name;
  // The size is added to the span between the anchors: with both anchors at one point it is the
  // size itself, with anchors {0, 0} and {1, 1} a size of zero fills the parent.
  Vector2 anchorMin, anchorMax, pivot, position, size;
  Rect expected;
};

class AnchorLayout : public UiTest, public ::testing::WithParamInterface<RectCase> {};

// The pivot point sits at the position measured from the same fraction of the anchor span, and the
// size extends around it. For stretchInset the span is 400 x 200, the size 400 - 20 by 200 - 40 =
// 380 x 160 and the pivot at (200, 100), so the lower-left corner is (200 - 190, 100 - 80) = (10,
// 20).
TEST_P(AnchorLayout, WorldRect) {
  const RectCase& c = GetParam();
  RectTransform* parent = Box(root(), "Parent", {0, 0}, {0, 0}, {0, 0}, {0, 0}, {400, 200});
  RectTransform* child = Box(parent->element(), "Child", c.anchorMin, c.anchorMax, c.pivot, c.position, c.size);
  ExpectRect(child->worldRect(), c.expected);
}

// Point anchors, full stretch and a mix of both are covered. In topBand x stretches over 400 while
// y is anchored to the top edge; pivot y = 1 hangs the 30 units below it, hence y = 200 - 30 =
// 170.
INSTANTIATE_TEST_SUITE_P(
    Cases, AnchorLayout,
    ::testing::Values(
        RectCase{"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}, {150, 75, 100, 50}},
        RectCase{"centredMoved", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {10, -20}, {100, 50}, {160, 55, 100, 50}},
        RectCase{"topLeftPivotTopLeft", {0, 1}, {0, 1}, {0, 1}, {8, -8}, {50, 40}, {8, 152, 50, 40}},
        RectCase{"bottomRight", {1, 0}, {1, 0}, {1, 0}, {0, 0}, {30, 30}, {370, 0, 30, 30}},
        RectCase{"stretchFills", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {0, 0, 400, 200}},
        RectCase{"stretchInset", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -40}, {10, 20, 380, 160}},
        RectCase{"stretchShifted", {0, 0}, {1, 1}, {0.5f, 0.5f}, {5, 0}, {0, 0}, {5, 0, 400, 200}},
        RectCase{"topBand", {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 30}, {0, 170, 400, 30}},
        RectCase{"leftHalf", {0, 0}, {0.5f, 1}, {0, 0}, {0, 0}, {0, 0}, {0, 0, 200, 200}},
        RectCase{"pivotCorner", {0.5f, 0.5f}, {0.5f, 0.5f}, {1, 1}, {0, 0}, {40, 20}, {160, 80, 40, 20}}),
    [](const ::testing::TestParamInfo<RectCase>& info) { return std::string(info.param.name); });

// The offsets are the distances of the two corners from their anchors, and sizeDelta is their
// difference: (-30 - 10, -40 - 20) = (-40, -60). The off-centre pivot must not show in the
// corners, so setting one offset has to leave the opposite corner where it was.
TEST_F(UiTest, OffsetsAndSizeDeltaAgree) {
  RectTransform* parent = Box(root(), "Parent", {0, 0}, {0, 0}, {0, 0}, {0, 0}, {400, 200});
  RectTransform* child = Box(parent->element(), "Child", {0, 0}, {1, 1}, {0.25f, 0.5f}, {0, 0}, {0, 0});
  child->SetOffsetMin({10, 20});
  child->SetOffsetMax({-30, -40});
  ExpectRect(child->worldRect(), {10, 20, 360, 140});
  EXPECT_EQ(child->offsetMin(), Vector2(10, 20));
  EXPECT_EQ(child->offsetMax(), Vector2(-30, -40));
  EXPECT_EQ(child->sizeDelta(), Vector2(-40, -60));

  // Axis 0 is the width. The anchors still span 400, so the result has to come from a size delta
  // of -300 and not from 100 being stored as the delta.
  child->SetSizeWithCurrentAnchors(0, 100);
  EXPECT_NEAR(child->rect().width, 100, 0.01f);
}

TEST_F(UiTest, ScaleAndCanvasFactorReachTheScreen) {
  // A 540 x 1170 screen is half the reference: every unit is half a pixel.
  Screen::SetSize(540, 1170);
  // Both sides give the same ratio, 540 / 1080 = 1170 / 2340, so the factor is 0.5 however width
  // and height are weighted.
  EXPECT_NEAR(canvas->scaleFactor(), 0.5f, 1e-5f);
  EXPECT_NEAR(canvas->size().x, 1080, 0.01f);
  RectTransform* box = Box(root(), "Box", {0, 0}, {0, 0}, {0, 0}, {100, 200}, {300, 100});
  ExpectRect(box->worldRect(), {50, 100, 150, 50});

  // localScale scales around the pivot, children included.
  box->SetPivot({0.5f, 0.5f});
  // Set after the pivot, so that the box's centre is at (250, 250) whatever the pivot change did
  // to the position.
  box->SetAnchoredPosition({250, 250});
  box->SetLocalScale({2, 2});
  // 600 x 200 units around (250, 250): x -50..550, y 150..350, halved.
  ExpectRect(box->worldRect(), {-25, 75, 300, 100});
  // Ten units are doubled by the parent's scale and halved by the canvas, which leaves 10 pixels,
  // starting at the parent's scaled lower-left corner.
  RectTransform* child = Box(box->element(), "Child", {0, 0}, {0, 0}, {0, 0}, {0, 0}, {10, 10});
  ExpectRect(child->worldRect(), {-25, 75, 10, 10});
}

TEST_F(UiTest, ScaleFactorBlendsWidthAndHeight) {
  const Vector2 ref(1080, 2340);
  EXPECT_NEAR(Canvas::ComputeScaleFactor({1080, 2340}, ref, 0.5f), 1, 1e-5f);
  // Both ratios are 2, so the uneven weight 0.3 must cancel out: 2^0.7 * 2^0.3 = 2.
  EXPECT_NEAR(Canvas::ComputeScaleFactor({2160, 4680}, ref, 0.3f), 2, 1e-5f);
  // A wider screen: matching the width gives 2, the height 1, halfway the
  // geometric mean.
  EXPECT_NEAR(Canvas::ComputeScaleFactor({2160, 2340}, ref, 0), 2, 1e-5f);
  EXPECT_NEAR(Canvas::ComputeScaleFactor({2160, 2340}, ref, 1), 1, 1e-5f);
  EXPECT_NEAR(Canvas::ComputeScaleFactor({2160, 2340}, ref, 0.5f), std::sqrt(2.0f), 1e-4f);
}

TEST_F(UiTest, ScreenPointToLocalPointIsTheInverse) {
  Screen::SetSize(540, 1170);
  RectTransform* box = Box(root(), "Box", {0, 0}, {0, 0}, {0.5f, 0.5f}, {300, 400}, {200, 100});
  // A different scale on each axis reveals a swapped axis or a missing division. Local (30, -20)
  // is (30 * 2 / 2, -20 / 2) = (30, -10) pixels away from the pivot.
  box->SetLocalScale({2, 1});
  Vector2 local;
  ASSERT_TRUE(ScreenPointToLocalPoint(box, box->LocalToScreen({30, -20}), local));
  EXPECT_NEAR(local.x, 30, 1e-3f);
  EXPECT_NEAR(local.y, -20, 1e-3f);
  // The pivot is the origin: (300, 400) units = (150, 200) pixels.
  ASSERT_TRUE(ScreenPointToLocalPoint(box, {150, 200}, local));
  EXPECT_NEAR(local.x, 0, 1e-3f);
  EXPECT_NEAR(local.y, 0, 1e-3f);
  // A null rectangle is reported by the return value.
  EXPECT_FALSE(ScreenPointToLocalPoint(nullptr, {0, 0}, local));
}

TEST_F(UiTest, CachedGeometryFollowsAncestorsAndReparenting) {
  RectTransform* a = Box(root(), "A", {0, 0}, {0, 0}, {0, 0}, {100, 100}, {200, 200});
  RectTransform* b = Box(root(), "B", {0, 0}, {0, 0}, {0, 0}, {500, 500}, {200, 200});
  RectTransform* child = Box(a->element(), "Child", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  ExpectRect(child->worldRect(), {100, 100, 200, 200});
  // Read right after worldRect(), when the geometry is up to date, so the next read has no reason
  // to give a new version.
  const uint64_t before = child->geometryVersion();
  EXPECT_EQ(child->geometryVersion(), before) << "nothing changed, nothing recomputed";

  // Only the ancestor moves; the child's own values stay the same, yet its cached rectangle has to
  // follow.
  a->SetAnchoredPosition({150, 100});
  ExpectRect(child->worldRect(), {150, 100, 200, 200});
  EXPECT_NE(child->geometryVersion(), before);

  // Stretched with zero offsets, the child takes the whole of whichever parent it has, so its
  // rectangle becomes B's.
  child->element()->SetParent(b->element());
  ExpectRect(child->worldRect(), {500, 500, 200, 200});

  // A screen change resizes the canvas and everything stretched in it.
  RectTransform* full = Box(root(), "Full", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  ExpectRect(full->worldRect(), {0, 0, 1080, 2340});
  // The canvas factor goes from 1 to 2, so the same 1080 x 2340 units now cover twice the pixels
  // each way.
  Screen::SetSize(2160, 4680);
  ExpectRect(full->worldRect(), {0, 0, 2160, 4680});
}

// --- layout groups ---

Element* Cell(Element* parent, const char* name, float minSize, float preferred, float flexible) {
  // Both axes get the same three numbers, so one cell works in a row as well as in a column.
  Element* e = CreateUiElement(parent, name);
  auto* le = e->AddComponent<LayoutElement>();
  le->SetMinWidth(minSize);
  le->SetMinHeight(minSize);
  le->SetPreferredWidth(preferred);
  le->SetPreferredHeight(preferred);
  le->SetFlexibleWidth(flexible);
  le->SetFlexibleHeight(flexible);
  return e;
}

TEST_F(UiTest, HorizontalGroupWithPaddingAndSpacing) {
  RectTransform* row = Box(root(), "Row", {0, 0}, {0, 0}, {0, 0}, {0, 0}, {500, 140});
  auto* group = row->element()->AddComponent<HorizontalLayoutGroup>();
  // The order is left, bottom, right, top, as the expected sums below show: 10 and 20 count in the
  // width, 5 and 15 in the height, with 15 at the top.
  group->padding = {10, 5, 20, 15};
  group->spacing = 8;
  group->childForceExpandWidth = false;
  group->childForceExpandHeight = false;
  group->childAlignment = TextAnchor::UpperLeft;
  RectTransform* a = RectOf(Cell(row->element(), "A", 0, 100, 0));
  RectTransform* b = RectOf(Cell(row->element(), "B", 0, 60, 0));
  Canvas::ForceUpdateCanvases();
  // Top-down from the top padding; heights are the preferred ones.
  ExpectRect(a->worldRect(), {10, 140 - 15 - 100, 100, 100});
  ExpectRect(b->worldRect(), {10 + 100 + 8, 140 - 15 - 60, 60, 60});
  EXPECT_NEAR(group->preferredWidth(), 10 + 100 + 8 + 60 + 20, 0.01f);
  EXPECT_NEAR(group->preferredHeight(), 5 + 100 + 15, 0.01f);

  // Flexible children share what is left after the preferred sizes.
  group->childForceExpandWidth = true;
  // The flag is assigned directly, so the group is marked by hand to have the very next update lay
  // it out again.
  group->SetDirty();
  Canvas::ForceUpdateCanvases();
  // That is 500 - 198 = 302. Both cells have a flexible width of 0, so forced expansion splits it
  // evenly, 151 each, giving 251 and 211.
  const float free = 500 - (10 + 20 + 8 + 160);
  EXPECT_NEAR(a->rect().width, 100 + free / 2, 0.01f);
  EXPECT_NEAR(b->rect().width, 60 + free / 2, 0.01f);

  // A child taller than the room left by the padding is cut to it.
  row->SetSizeDelta({500, 100});
  Canvas::ForceUpdateCanvases();
  EXPECT_NEAR(a->rect().height, 80, 0.01f);
}

TEST_F(UiTest, VerticalGroupShrinksTowardsMinimumAndAligns) {
  RectTransform* column = Box(root(), "Column", {0, 0}, {0, 0}, {0, 0}, {0, 0}, {200, 150});
  auto* group = column->element()->AddComponent<VerticalLayoutGroup>();
  group->spacing = 10;
  group->childForceExpandHeight = false;
  group->childForceExpandWidth = false;
  group->childAlignment = TextAnchor::MiddleCenter;
  // Preferred total 100 + 10 + 100 = 210 > 150: sizes lerp between min and
  // preferred. Min total 40 + 10 + 40 = 90; (150 - 90) / (210 - 90) = 0.5.
  RectTransform* a = RectOf(Cell(column->element(), "A", 40, 100, 0));
  RectTransform* b = RectOf(Cell(column->element(), "B", 40, 100, 0));
  Canvas::ForceUpdateCanvases();
  EXPECT_NEAR(a->rect().height, 70, 0.01f);
  EXPECT_NEAR(b->rect().height, 70, 0.01f);
  // The shrunken cells and the gap fill the column exactly, 70 + 10 + 70 = 150, so A starts at 80
  // and B at 0. Across, (200 - 100) / 2 = 50.
  ExpectRect(a->worldRect(), {50, 80, 100, 70});
  ExpectRect(b->worldRect(), {50, 0, 100, 70});

  // Hidden and ignored children take no room.
  b->element()->SetActive(false);
  Canvas::ForceUpdateCanvases();
  ExpectRect(a->worldRect(), {50, 25, 100, 100});
  b->element()->SetActive(true);
  // B is active again here, so the unchanged rectangle of A rests on the ignore flag alone.
  b->element()->GetComponent<LayoutElement>()->SetIgnoreLayout(true);
  Canvas::ForceUpdateCanvases();
  ExpectRect(a->worldRect(), {50, 25, 100, 100});
}

TEST_F(UiTest, GroupLayoutRunsInTheFrameAfterAChange) {
  RectTransform* column = Box(root(), "Column", {0, 0}, {0, 0}, {0, 0}, {0, 0}, {200, 400});
  auto* group = column->element()->AddComponent<VerticalLayoutGroup>();
  group->childForceExpandHeight = false;
  RectTransform* a = RectOf(Cell(column->element(), "A", 0, 50, 0));
  driver.Step();
  EXPECT_NEAR(a->worldRect().yMax(), 400, 0.01f);
  group->padding.top = 30;  // a plain field: noticed by the group itself
  // Two steps leave one frame for the group to notice the new padding and another for the layout
  // that follows.
  driver.Step();
  driver.Step();
  EXPECT_NEAR(a->worldRect().yMax(), 370, 0.01f);
}

TEST_F(UiTest, ContentSizeFitterWrapsAGroup) {
  // Anchored and pivoted at the top-left with no height of its own, so the list grows downwards
  // when the fitter sets its height.
  RectTransform* list = Box(root(), "List", {0, 1}, {0, 1}, {0, 1}, {0, 0}, {300, 0});
  auto* group = list->element()->AddComponent<VerticalLayoutGroup>();
  group->spacing = 4;
  group->padding = {0, 6, 0, 6};
  group->childForceExpandHeight = false;
  auto* fitter = list->element()->AddComponent<ContentSizeFitter>();
  // Just the vertical axis is fitted, which is why the width is still expected to be 300.
  fitter->verticalFit = FitMode::PreferredSize;
  for (const char* n : {"A", "B", "C"}) Cell(list->element(), n, 0, 80, 0);
  Canvas::ForceUpdateCanvases();
  EXPECT_NEAR(list->rect().height, 6 + 80 * 3 + 4 * 2 + 6, 0.01f);
  EXPECT_NEAR(list->rect().width, 300, 0.01f);
}

// The layout pass keeps what it found among a child's components until they
// change: components added or destroyed after a pass count in the next one.
TEST_F(UiTest, LayoutSeesComponentsAddedAndDestroyedLater) {
  RectTransform* row = Box(root(), "Row", {0, 0}, {0, 0}, {0, 0}, {0, 0}, {500, 140});
  auto* group = row->element()->AddComponent<HorizontalLayoutGroup>();
  group->childForceExpandWidth = false;
  RectTransform* a = RectOf(Cell(row->element(), "A", 0, 100, 0));
  RectTransform* b = RectOf(Cell(row->element(), "B", 0, 60, 0));
  Canvas::ForceUpdateCanvases();
  ASSERT_NEAR(a->rect().width, 100, 0.01f);

  // Sits beside the LayoutElement that Cell added. The new width has to win over the first one's
  // 100 and push B along to x = 150.
  auto* wider = a->element()->AddComponent<LayoutElement>();
  wider->SetPreferredWidth(150);
  group->SetDirty();
  Canvas::ForceUpdateCanvases();
  EXPECT_NEAR(a->rect().width, 150, 0.01f);
  EXPECT_NEAR(b->worldRect().x, 150, 0.01f);

  // One component that ignores layout is enough to take A out of the row, although the other two
  // do not, so B moves to 0.
  auto* ignored = a->element()->AddComponent<LayoutElement>();
  ignored->SetIgnoreLayout(true);
  group->SetDirty();
  Canvas::ForceUpdateCanvases();
  EXPECT_NEAR(b->worldRect().x, 0, 0.01f);

  Component::Destroy(ignored);
  Component::Destroy(wider);
  driver.Step();
  group->SetDirty();
  Canvas::ForceUpdateCanvases();
  // Both numbers tell stale findings apart: remembering the wider element would leave 150 here,
  // remembering the ignored one would leave B at 0.
  EXPECT_NEAR(a->rect().width, 100, 0.01f);
  EXPECT_NEAR(b->worldRect().x, 100, 0.01f);
}

}  // namespace
}  // namespace kx::ui::testing
