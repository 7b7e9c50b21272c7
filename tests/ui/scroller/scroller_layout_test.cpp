// The scroller in a scene: paddings, view counts and placement after the
// first frame, the models the views show, recycling through the object pool
// and what happens without one.
#include <gtest/gtest.h>

#include <set>

#include "platform/log/log.h"
#include "platform/ui/animation/animator.h"
#include "scroller_fixture.h"

namespace kx::ui::test {
namespace {

class ScrollerLayoutTest : public ScrollerFixture {};

// Builds one scroller per row of the table and compares its own sums with the rectangles the
// layout group really produced. The two are computed separately, so a change to the padding or the
// view count must keep them in step.
TEST_F(ScrollerLayoutTest, PaddingsViewCountsAndPlacement) {
  struct Case {
    ScrollDirection direction;
    float viewport;
    int models;
    bool loop;
    AlignmentType alignment;
    SnapType snap;
    float leading, trailing;
    std::vector<int> shown;  // models of the views in content order
    float firstViewStart;    // from the viewport's start edge, after the first frame
  };
  // With 300-unit items, an aligned centre needs (1000 - 300) / 2 = 350 on both sides, so that the
  // first and the last item can reach the middle. An aligned end puts the whole 1000 - 300 = 700
  // in front. Without snapping only the free space is padded: two items leave 1000 - 600 = 400.
  // With no models the viewport is split in half, 600 and 600. The view count is ceil(viewport /
  // 300) + 2, capped by the number of models unless the list loops.
  const Case cases[] = {
      {ScrollDirection::Horizontal, 1000, 10, false, AlignmentType::Center, SnapType::Aligned, 350, 350,
       {0, 1, 2, 3, 4, 5}, 350},
      {ScrollDirection::Horizontal, 1000, 2, false, AlignmentType::Center, SnapType::Aligned, 350, 350, {0, 1}, 350},
      {ScrollDirection::Horizontal, 1000, 2, false, AlignmentType::Start, SnapType::None, 0, 400, {0, 1}, 0},
      {ScrollDirection::Horizontal, 1800, 3, true, AlignmentType::Center, SnapType::Aligned, 750, 750,
       // Three views moved to the front so that models come before model 0;
       // model 0 still rests in the middle.
       {0, 1, 2, 0, 1, 2, 0, 1}, 750 - 3 * 300},
      {ScrollDirection::Vertical, 1000, 10, false, AlignmentType::End, SnapType::Aligned, 700, 0,
       {0, 1, 2, 3, 4, 5}, 700},
      {ScrollDirection::Vertical, 1200, 0, false, AlignmentType::Center, SnapType::Aligned, 600, 600, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << (c.direction == ScrollDirection::Vertical ? "vertical " : "horizontal ")
                                      << c.viewport << ", " << c.models << " models" << (c.loop ? ", loop" : ""));
    const bool vertical = c.direction == ScrollDirection::Vertical;
    Scroller* s = vertical ? MakeScroller(c.direction, 40, 200, 1000, c.viewport)
                           : MakeScroller(c.direction, 40, 1000, c.viewport, 400);
    s->Loop = c.loop;
    s->Alignment = c.alignment;
    s->Snap = c.snap;
    // Loop, alignment and snap are set before the first frame, which is when the paddings and
    // views checked below are worked out.
    Fill(s, c.models);
    driver.Step();

    EXPECT_FALSE(s->isViewportDirty());
    EXPECT_FLOAT_EQ(s->itemSize(), kItemSize);
    EXPECT_FLOAT_EQ(s->ViewportSize(), c.viewport);
    EXPECT_FLOAT_EQ(s->ContentPadding().first, c.leading);
    EXPECT_FLOAT_EQ(s->ContentPadding().second, c.trailing);
    // The content is as long as its views, not its models: ten models with six views give 350 +
    // 350 + 6 * 300 = 2500.
    EXPECT_FLOAT_EQ(s->ContentSize(), c.leading + c.trailing + kItemSize * static_cast<float>(c.shown.size()));
    std::vector<int> shown;
    for (Element* view : s->itemViews()) shown.push_back(view->GetComponent<RecordingItemView>()->model);
    EXPECT_EQ(shown, c.shown);
    if (!c.shown.empty()) {
      // The layout group put the first view where the scroller's sums say.
      const Rect viewport = s->GetComponent<RectTransform>()->worldRect();
      const Rect first = RectOf(s->itemViews().front())->worldRect();
      // Screen y grows upwards, so a vertical list starts at yMax and the distance is measured
      // downwards from there.
      const float start = vertical ? viewport.yMax() - first.yMax() : first.xMin() - viewport.xMin();
      EXPECT_NEAR(start, c.firstViewStart, 0.01f);
    }
    // The scroller is removed before the next case, which places its own in the same area of the
    // canvas.
    Element::Destroy(s->element());
    driver.Step();
  }
}

// An empty list must stay inert: index 0 is already out of range, so neither a focus request nor a
// drag may set a focus or start a movement.
TEST_F(ScrollerLayoutTest, NoModelsMeansNoViewsAndNoSnap) {
  Scroller* s = MakeRow();
  driver.Step();
  EXPECT_TRUE(s->itemViews().empty());
  EXPECT_EQ(s->Content->element()->childCount(), 0u);  // the measuring copy went away
  s->FocusItem(0, 0.2f);
  driver.Step();
  EXPECT_EQ(s->FocusedItem(), -1);
  EXPECT_FALSE(s->IsScrolling());
  // A drag over an empty list moves nothing and focuses nothing.
  input.finger.Drag({540, 1200}, {200, 1200}, 0.3);
  driver.StepSeconds(0.5);
  EXPECT_EQ(s->FocusedItem(), -1);
  EXPECT_FALSE(s->IsScrolling());
}

TEST_F(ScrollerLayoutTest, FocusRequestsOutsideTheListAreIgnored) {
  Scroller* s = MakeRow();
  Fill(s, 5);
  driver.Step();
  int raised = 0;
  Subscription sub = s->OnItemFocused.Subscribe([&](const ScrollModel&, int) { ++raised; });
  // With five models the valid indices are 0 to 4, so these lie just below, just above and far
  // above the range.
  for (int index : {-1, 5, 99}) s->FocusItem(index, 0);
  EXPECT_EQ(s->FocusedItem(), -1);
  s->FocusItem(3, 0);
  s->FocusItem(3, 0);  // already focused
  // Only the first request for 3 raises the event; the ignored indices and the repeated one do
  // not.
  EXPECT_EQ(raised, 1);
  EXPECT_EQ(s->FocusedItem(), 3);
}

// Follows the pool's books through a long scroll: eight copies are made, six are in use, two stay
// ready. Any other split would mean that a view was leaked or made anew.
TEST_F(ScrollerLayoutTest, ViewsComeFromThePoolAndAreReusedWhileScrolling) {
  ObjectPooler* pool = MakePool("test_item", 8);
  driver.Step();
  ASSERT_EQ(pool->ReadyCount("test_item"), 8u);
  Scroller* s = MakeRow();
  Fill(s, 100);
  driver.Step();
  ASSERT_EQ(s->itemViews().size(), 6u);
  EXPECT_EQ(pool->ReadyCount("test_item"), 2u);
  std::set<Element*> views;
  for (Element* v : s->itemViews()) views.insert(v);

  // Views count their SetModel calls over their whole life, so the sum is taken before and after
  // and only the difference matters.
  int setModels = 0;
  for (Element* v : s->itemViews()) setModels += v->GetComponent<RecordingItemView>()->setModelCalls;
  for (int target : {20, 55, 99, 0}) {
    s->FocusItem(target, 0.2f);
    // The move takes 0.2 s; stepping 0.4 s makes sure that the list is at rest when the centre is
    // read.
    driver.StepSeconds(0.4);
    EXPECT_EQ(ModelAtCentre(s), target);
  }
  // The same six views showed every model on the way.
  std::set<Element*> after;
  for (Element* v : s->itemViews()) after.insert(v);
  EXPECT_EQ(after, views);
  int setModelsAfter = 0;
  for (Element* v : s->itemViews()) setModelsAfter += v->GetComponent<RecordingItemView>()->setModelCalls;
  // From model 0 the route passes 20 + 35 + 44 + 99 = 198 models, so far more than 100 new
  // assignments are expected even though no view was added.
  EXPECT_GT(setModelsAfter, setModels + 100);
  EXPECT_EQ(pool->extraCopies(), 0u);

  // Disabling returns every view; enabling takes them back, no new copies.
  s->SetEnabled(false);
  EXPECT_EQ(s->Content->element()->childCount(), 0u);
  EXPECT_EQ(pool->ReadyCount("test_item"), 8u);
  s->SetEnabled(true);
  driver.Step();
  EXPECT_EQ(s->itemViews().size(), 6u);
  EXPECT_EQ(pool->ReadyCount("test_item"), 2u);
  EXPECT_EQ(pool->extraCopies(), 0u);
  // The list and the focus survived.
  EXPECT_EQ(s->itemCount(), 100);
  EXPECT_EQ(s->FocusedItem(), 0);
}

// Rows are pooled and contain scrollers whose items are pooled too. Hiding the outer list has to
// unwind both levels, or rows would go back with items still inside and the item count would run
// short on the next show.
TEST_F(ScrollerLayoutTest, HidingANestedListReturnsRowsAndTheirItemsToThePool) {
  ObjectPooler* pool = MakePool("test_row", 6);
  // Both configurations are in place before the frame after which the copies are expected to be
  // ready.
  pool->PoolConfigs.push_back({{"test_item"}, 40});
  driver.Step();
  Scroller* list = MakeScroller(ScrollDirection::Vertical, 40, 600, 1000, 1200, "test_row");
  Fill(list, 5);
  driver.Step();
  // A second frame, because the rows have to exist before their own scrollers can show items.
  driver.Step();
  // ceil(1200 / 400) + 2 rows, capped by the 5 models; 6 items in each row.
  ASSERT_EQ(list->itemViews().size(), 5u);
  EXPECT_EQ(pool->ReadyCount("test_row"), 1u);
  // Five rows hold six items each, so 40 - 30 = 10 remain; of the six rows one is left.
  EXPECT_EQ(pool->ReadyCount("test_item"), 10u);

  list->element()->SetActive(false);
  // No frame is stepped after SetActive(false): the views must be back in the pool by the time the
  // call returns.
  EXPECT_EQ(pool->ReadyCount("test_row"), 6u);
  EXPECT_EQ(pool->ReadyCount("test_item"), 40u);
  for (Element* row : pool->element()->Find("Pool")->children()) {
    // Returned rows and returned items share this parent, and only the rows have a Content child
    // to check.
    if (row->name() != "Row") continue;
    Element* content = row->Find("Content");
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->childCount(), 0u);
  }

  list->element()->SetActive(true);
  driver.Step();
  driver.Step();
  // Showing the list again must reach the same numbers as before from the returned copies alone.
  EXPECT_EQ(list->itemViews().size(), 5u);
  for (Element* row : list->itemViews()) EXPECT_EQ(row->GetComponent<Scroller>()->itemViews().size(), 6u);
  EXPECT_EQ(pool->ReadyCount("test_item"), 10u);
  EXPECT_EQ(pool->extraCopies(), 0u);
}

TEST_F(ScrollerLayoutTest, WithoutAPoolViewsAreMadeAndStayInPlaceWhenDisabled) {
  // The rest of the test depends on there being no pooler, since a scroller with one would hand
  // its views back when disabled.
  ASSERT_EQ(ObjectPooler::Instance(), nullptr);
  Scroller* s = MakeRow();
  Fill(s, 10);
  driver.Step();
  ASSERT_EQ(s->itemViews().size(), 6u);
  std::vector<Element*> views = s->itemViews();
  s->SetEnabled(false);
  EXPECT_EQ(s->Content->element()->childCount(), 6u);
  s->SetEnabled(true);
  driver.Step();
  // The vectors hold pointers, so equality means the very same views in the same order, not merely
  // six of them.
  EXPECT_EQ(s->itemViews(), views);

  // Fewer models: surplus views are destroyed, not leaked.
  s->ClearItems();
  Fill(s, 2);
  driver.Step();
  driver.Step();
  EXPECT_EQ(s->itemViews().size(), 2u);
  EXPECT_EQ(s->Content->element()->childCount(), 2u);
}

TEST_F(ScrollerLayoutTest, ShrinkingTheListReturnsSurplusViewsToThePool) {
  ObjectPooler* pool = MakePool("test_item", 8);
  Scroller* s = MakeRow();
  Fill(s, 10);
  driver.Step();
  driver.Step();
  ASSERT_EQ(s->itemViews().size(), 6u);
  s->ClearItems();
  Fill(s, 3);
  driver.Step();
  // The usual six views are capped by three models, so three go back and 8 - 3 = 5 are ready.
  EXPECT_EQ(s->itemViews().size(), 3u);
  EXPECT_EQ(pool->ReadyCount("test_item"), 5u);
  std::vector<int> shown;
  for (Element* view : s->itemViews()) shown.push_back(view->GetComponent<RecordingItemView>()->model);
  // The remaining views must show the new list from its start, without models left over from the
  // old one.
  EXPECT_EQ(shown, (std::vector<int>{0, 1, 2}));
}

TEST_F(ScrollerLayoutTest, AResizedViewportRebuildsTheViews) {
  Scroller* s = MakeRow();
  Fill(s, 20);
  driver.Step();
  ASSERT_EQ(s->itemViews().size(), 6u);
  // Only the size changes here; neither the items nor the settings are touched, so the scroller
  // has to notice the new viewport by itself.
  s->GetComponent<RectTransform>()->SetSizeDelta({1900, 400});
  driver.Step();
  // ceil(1900 / 300) + 2
  EXPECT_EQ(s->itemViews().size(), 9u);
  // (1900 - 300) / 2 = 800 keeps the first item centred in the wider viewport.
  EXPECT_FLOAT_EQ(s->ContentPadding().first, 800);
}

// Checks how the template's properties arrive in the component. No frame is stepped, so the values
// are read as they were loaded and no rows are needed.
TEST_F(ScrollerLayoutTest, ScrollerFromATemplate) {
  ASSERT_TRUE(library->AddFromText("test_list", R"({
    "name": "List", "rect": {"size": [1000, 1200]},
    "components": [
      {"type": "Image"},
      {"type": "Scroller", "ItemTemplate": "test_row", "Content": "Content", "Direction": "vertical",
       "Alignment": "start", "Loop": true, "Focus": "manual", "Snap": "none", "SnapDuration": 0.3,
       "SnapStrength": 4, "SnapRange": 0.1, "SpringStrength": 0.25, "Friction": 0.2, "DampingDuration": 0.5,
       "DragEventThreshold": 120, "AllowDrag": false}
    ],
    "children": [{"name": "Content", "components": [{"type": "VerticalLayoutGroup"}]}]})"))
      << library->lastError();
  Element* e = library->Instantiate("test_list", canvas->element());
  ASSERT_NE(e, nullptr);
  Scroller* s = e->GetComponent<Scroller>();
  EXPECT_EQ(s->ItemTemplate.name, "test_row");
  // The template gives the child's name; the instance must refer to the Content of its own copy.
  EXPECT_EQ(s->Content.Get(), RectOf(e->Find("Content")));
  EXPECT_EQ(s->Direction, ScrollDirection::Vertical);
  EXPECT_EQ(s->Alignment, AlignmentType::Start);
  EXPECT_TRUE(s->Loop);
  EXPECT_EQ(s->Focus, FocusType::Manual);
  EXPECT_EQ(s->Snap, SnapType::None);
  EXPECT_FLOAT_EQ(s->SnapDuration, 0.3f);
  EXPECT_FLOAT_EQ(s->SnapStrength, 4);
  EXPECT_FLOAT_EQ(s->SnapRange, 0.1f);
  EXPECT_FLOAT_EQ(s->SpringStrength, 0.25f);
  EXPECT_FLOAT_EQ(s->Friction, 0.2f);
  EXPECT_FLOAT_EQ(s->DampingDuration, 0.5f);
  EXPECT_FLOAT_EQ(s->DragEventThreshold, 120);
  EXPECT_FALSE(s->AllowDrag);
  // The scroller is given the library that made it and needs it to find its item template by name.
  EXPECT_EQ(s->library, library.get());

  log::LogCapture capture;
  // An unknown item template is rejected when the list template is added, not later when a list is
  // first shown.
  EXPECT_FALSE(library->AddFromText(
      "bad_list", R"({"name": "L", "components": [{"type": "Scroller", "ItemTemplate": "no_such_item"}]})"));
  EXPECT_TRUE(capture.Contains("no template 'no_such_item'"));
}

TEST_F(ScrollerLayoutTest, AnItemTemplateWithoutASizeShowsNothingAndSaysWhy) {
  // With neither a rect size nor a LayoutElement the template is still accepted; the problem shows
  // only once a scroller measures a copy.
  ASSERT_TRUE(library->AddFromText("sizeless", R"({"name": "S", "components": [{"type": "RecordingItemView"}]})"));
  log::LogCapture capture;
  Scroller* s = MakeScroller(ScrollDirection::Horizontal, 40, 1000, 1000, 400, "sizeless");
  Fill(s, 10);
  driver.Step();
  driver.Step();
  EXPECT_TRUE(s->itemViews().empty());
  // Two frames were stepped, yet the message appears once, so it is not repeated on each frame.
  EXPECT_EQ(capture.Count("gives no minimum size"), 1u);
}

// Runs the list templates from the assets folder instead of ones written in the test, so a change
// to those files can break the numbers below.
TEST_F(ScrollerLayoutTest, ShippedScrollerTemplatesMakeWorkingLists) {
  for (const char* name : {"scroller_horizontal", "scroller_vertical"}) {
    SCOPED_TRACE(name);
    Element* e = library->Instantiate(name, canvas->element());
    ASSERT_NE(e, nullptr) << library->lastError();
    Scroller* s = e->GetComponent<Scroller>();
    ASSERT_NE(s, nullptr);
    Fill(s, 10);
    // A duration of 0 places the list at once, without an animated move to wait for.
    s->FocusItem(2, 0);
    driver.Step();
    driver.Step();
    const bool vertical = s->Direction == ScrollDirection::Vertical;
    // 1000 / 300 (horizontal) or 1200 / 300 (vertical), plus two.
    EXPECT_EQ(s->itemViews().size(), 6u);
    // Half of what one centred item leaves free: (1200 - 300) / 2 = 450 or (1000 - 300) / 2 = 350.
    EXPECT_FLOAT_EQ(s->ContentPadding().first, vertical ? 450 : 350);
    EXPECT_NEAR(s->ModelPosition(), 2, 1e-3f);
    // The focused view sits in the middle of the viewport and is lifted.
    const Rect viewport = s->GetComponent<RectTransform>()->worldRect();
    int highlighted = 0;
    for (Element* view : s->itemViews()) {
      if (!view->GetComponent<Animator>()->IsInState("Highlighted")) continue;
      ++highlighted;
      const Rect r = RectOf(view)->worldRect();
      EXPECT_NEAR(vertical ? r.center().y : r.center().x, vertical ? viewport.center().y : viewport.center().x, 0.5f);
    }
    // Exactly one view may be lifted. Without this count the loop would also pass if no view were
    // highlighted at all.
    EXPECT_EQ(highlighted, 1);
    Element::Destroy(e);
    driver.Step();
  }
}

}  // namespace
}  // namespace kx::ui::test
