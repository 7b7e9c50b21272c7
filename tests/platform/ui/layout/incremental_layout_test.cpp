#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/layout/layout_rebuild.h"
#include "platform/ui/ui_fixture.h"

namespace kx::ui::testing {
namespace {

// A screen of nested groups: a column of a fitted list and a row, beside a
// box without a group that holds a stretched column.
class IncrementalLayout : public UiTest {
 protected:
  IncrementalLayout() {
    outer = Box(root(), "Outer", {0, 0}, {0, 0}, {0, 0}, {0, 0}, {600, 1400});
    auto* outerGroup = outer->element()->AddComponent<VerticalLayoutGroup>();
    outerGroup->childForceExpandHeight = false;
    outerGroup->spacing = 10;

    list = RectOf(CreateUiElement(outer->element(), "List"));
    auto* listGroup = list->element()->AddComponent<VerticalLayoutGroup>();
    listGroup->childForceExpandHeight = false;
    listGroup->spacing = 4;
    list->element()->AddComponent<ContentSizeFitter>()->verticalFit = FitMode::PreferredSize;
    for (const char* n : {"A1", "A2", "A3"}) Cell(list->element(), n, 20, 80);

    row = RectOf(CreateUiElement(outer->element(), "Row"));
    row->element()->AddComponent<HorizontalLayoutGroup>()->childForceExpandWidth = false;
    for (const char* n : {"B1", "B2"}) Cell(row->element(), n, 50, 120);

    side = Box(root(), "Side", {0, 0}, {0, 0}, {0, 0}, {700, 0}, {300, 900});
    column = RectOf(CreateUiElement(side->element(), "Column"));
    column->Stretch();
    auto* columnGroup = column->element()->AddComponent<VerticalLayoutGroup>();
    columnGroup->childForceExpandHeight = false;
    for (const char* n : {"C1", "C2", "C3"}) Cell(column->element(), n, 100, 400);
    driver.Step();
    driver.Step();  // the groups' plain fields set above are noticed in the first frame
  }

  static Element* Cell(Element* parent, const char* name, float min, float preferred) {
    Element* e = CreateUiElement(parent, name);
    auto* le = e->AddComponent<LayoutElement>();
    le->SetMinWidth(min);
    le->SetPreferredWidth(preferred);
    le->SetMinHeight(min);
    le->SetPreferredHeight(preferred);
    return e;
  }
  LayoutElement* Sizes(const char* path) { return canvas->element()->FindPath(path)->GetComponent<LayoutElement>(); }

  // Every element's path and screen rectangle, in tree order.
  std::vector<std::pair<std::string, Rect>> Snapshot() {
    std::vector<std::pair<std::string, Rect>> out;
    std::function<void(Element*)> walk = [&](Element* e) {
      if (!e->ActiveInHierarchy() || e->IsDestroying()) return;
      if (auto* rt = e->GetComponent<RectTransform>()) out.emplace_back(e->Path(), rt->worldRect());
      for (size_t i = 0; i < e->childCount(); ++i) walk(e->GetChild(i));
    };
    walk(root());
    return out;
  }

  RectTransform* outer = nullptr;
  RectTransform* list = nullptr;
  RectTransform* row = nullptr;
  RectTransform* side = nullptr;
  RectTransform* column = nullptr;
};

// After each change, a frame's pass over what changed leaves every element
// where a pass over the whole tree puts it.
TEST_F(IncrementalLayout, MatchesAFullPassAfterEachKindOfChange) {
  struct Change {
    const char* name;
    std::function<void()> apply;
  };
  const std::vector<Change> changes = {
      {"cell grows inside a fitted list", [&] { Sizes("Outer/List/A2")->SetPreferredHeight(130); }},
      {"cell hidden", [&] { list->element()->Find("A1")->SetActive(false); }},
      {"cell shown again", [&] { list->element()->Find("A1")->SetActive(true); }},
      {"cell moved to another group", [&] { row->element()->Find("B1")->SetParent(list->element()); }},
      {"children reordered", [&] { column->element()->Find("C3")->SetAsFirstSibling(); }},
      {"group setting as a plain field", [&] { column->element()->GetComponent<LayoutGroup>()->spacing = 25; }},
      {"box without a group resized", [&] { side->SetSizeDelta({260, 700}); }},
      {"cell ignored by its group", [&] { Sizes("Outer/Row/B2")->SetIgnoreLayout(true); }},
      {"cell added", [&] { Cell(row->element(), "B3", 30, 90); }},
      {"cell destroyed", [&] { Element::Destroy(list->element()->Find("A3")); }},
      {"fit mode changed", [&] { list->element()->GetComponent<ContentSizeFitter>()->verticalFit = FitMode::MinSize; }},
      {"group disabled", [&] { row->element()->GetComponent<LayoutGroup>()->SetEnabled(false); }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    change.apply();
    driver.Step();
    driver.Step();  // a plain field is noticed in one frame, laid out in the next
    const auto incremental = Snapshot();
    MarkLayoutChanged();
    driver.Step();
    const auto full = Snapshot();
    ASSERT_EQ(incremental.size(), full.size());
    for (size_t i = 0; i < full.size(); ++i) {
      EXPECT_EQ(incremental[i].first, full[i].first);
      ExpectRect(incremental[i].second, full[i].second, 0);
    }
  }
}

TEST_F(IncrementalLayout, ChangeInsideASubtreeLaysOutOnlyThatSubtree) {
  uint64_t before = LayoutRunCount();
  driver.Step();
  EXPECT_EQ(LayoutRunCount(), before) << "nothing changed, nothing laid out";

  // The column's cells and the column itself; the box without a group stops
  // the change, so the list, the row and the outer column stay as they are.
  before = LayoutRunCount();
  Sizes("Side/Column/C1")->SetPreferredHeight(300);
  driver.Step();
  EXPECT_GT(LayoutRunCount(), before);
  EXPECT_LE(LayoutRunCount() - before, 4u * 2) << "four elements, two axes";

  // A grown cell of the fitted list resizes the list, which the outer group
  // reads: the change climbs to it, and the row moves down.
  const float rowTop = row->worldRect().yMax();
  Sizes("Outer/List/A1")->SetPreferredHeight(200);
  driver.Step();
  EXPECT_NEAR(row->worldRect().yMax(), rowTop - 120, 0.01f);
}

}  // namespace
}  // namespace kx::ui::testing
