// A phone-sized headless scene for scroller tests: the event system with a
// scripted finger, a template library with a 300 x 300 item and a 1000 x 400
// row (a horizontal scroller of items), an optional object pool, and
// builders for horizontal and vertical scrollers placed at screen pixels.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/pool/object_pooler.h"
#include "platform/engine/engine.h"
#include "platform/engine/headless_driver.h"
#include "platform/ui/layout/canvas.h"
#include "platform/ui/render/headless_screen.h"
#include "platform/ui/widgets/image.h"
#include "platform/ui/input/headless_input.h"
#include "platform/ui/layout/layout.h"
#include "platform/ui/layout/rect_transform.h"
#include "platform/ui/templates/template_library.h"
#include "testing/build_paths.h"
#include "ui/scroller/scroller.h"

namespace kx::ui::test {

// An item view that remembers what it shows and the focus calls it got.
class RecordingItemView : public Component, public IScrollItemView, public IScrollItemViewFocusListener {
 public:
  int model = -1;
  int index = -1;
  int setModelCalls = 0;
  int focusCalls = 0;
  int blurCalls = 0;
  bool focused = false;

  void SetModel(const ScrollModel& m, int i) override {
    auto value = m.As<int>();
    model = value ? *value : -1;
    index = i;
    ++setModelCalls;
  }
  void OnScrollFocus() override {
    ++focusCalls;
    focused = true;
  }
  void OnScrollBlur() override {
    ++blurCalls;
    focused = false;
  }
};

// A row view: a horizontal scroller on the same element, filled with
// `itemsPerRow` items whenever the row is given a model.
class RowView : public Component, public IScrollItemView {
 public:
  int itemsPerRow = 10;
  int rowIndex = -1;
  void SetModel(const ScrollModel&, int i) override {
    rowIndex = i;
    Scroller* items = GetComponent<Scroller>();
    items->ClearItems();
    for (int k = 0; k < itemsPerRow; ++k) items->AddItem(std::make_shared<int>(k));
    items->FocusItem(0, 0);
  }
};

inline constexpr float kItemSize = 300;

class ScrollerFixture : public ::testing::Test {
 protected:
  ScrollerFixture() {
    RegisterUiComponents(registry);
    RegisterScrollerComponents(registry);
    RegisterPoolComponents(registry);
    registry.Register<RecordingItemView>("RecordingItemView");
    registry.Register<RowView>("RowView");
    TemplateLibrarySettings settings;
    settings.assetsFolder = std::string(kx::testing::BinaryDir()) + "/assets";  // for the "button" animator
    settings.registry = &registry;
    library = std::make_unique<TemplateLibrary>(settings);
    EXPECT_TRUE(library->AddFromText("test_item", R"({
      "name": "Item", "rect": {"size": [300, 300]},
      "components": [
        {"type": "Image"},
        {"type": "LayoutElement", "minWidth": 300, "preferredWidth": 300, "minHeight": 300, "preferredHeight": 300},
        {"type": "RecordingItemView"},
        {"type": "Animator", "controller": "button"},
        {"type": "ScrollFocusAnimator"}
      ]})"))
        << library->lastError();
    EXPECT_TRUE(library->AddFromText("test_row", R"({
      "name": "Row", "rect": {"size": [1000, 400]},
      "components": [
        {"type": "Image"},
        {"type": "LayoutElement", "minHeight": 400, "preferredHeight": 400},
        {"type": "Scroller", "ItemTemplate": "test_item", "Content": "Content"},
        {"type": "RowView"}
      ],
      "children": [
        {"name": "Content", "components": [
          {"type": "HorizontalLayoutGroup", "childForceExpandWidth": false, "childForceExpandHeight": false}]}
      ]})"))
        << library->lastError();
  }

  // A scroller whose rectangle has its lower-left corner at (x, y) on the
  // screen, with a Content child and a layout group along its axis.
  Scroller* MakeScroller(ScrollDirection direction, float x, float y, float w, float h,
                         const std::string& itemTemplate = "test_item") {
    Element* e = CreateUiElement(canvas->element(), direction == ScrollDirection::Vertical ? "List" : "Row");
    RectTransform* rt = RectOf(e);
    rt->SetAnchors({0, 0}, {0, 0});
    rt->SetPivot({0, 0});
    rt->SetAnchoredPosition({x, y});
    rt->SetSizeDelta({w, h});
    e->AddComponent<Image>();  // catches touches between the items
    Element* content = CreateUiElement(e, "Content");
    // Across the axis the content fills the viewport.
    RectTransform* contentRect = RectOf(content);
    if (direction == ScrollDirection::Vertical) {
      contentRect->SetAnchors({0, 1}, {1, 1});
      contentRect->SetSizeDelta({0, 0});
    } else {
      contentRect->SetAnchors({0, 0}, {0, 1});
      contentRect->SetSizeDelta({0, 0});
    }
    LayoutGroup* group = nullptr;
    if (direction == ScrollDirection::Vertical) {
      group = content->AddComponent<VerticalLayoutGroup>();
      group->childForceExpandHeight = false;
    } else {
      group = content->AddComponent<HorizontalLayoutGroup>();
      group->childForceExpandWidth = false;
    }
    auto* s = e->AddComponent<Scroller>();
    s->Content = RectOf(content);
    s->Direction = direction;
    s->ItemTemplate.name = itemTemplate;
    s->library = library.get();
    return s;
  }

  // A horizontal scroller with a 1000-unit viewport (x 40..1040, y 1000..1400).
  Scroller* MakeRow() { return MakeScroller(ScrollDirection::Horizontal, 40, 1000, 1000, 400); }

  static void Fill(Scroller* s, int count) {
    for (int i = 0; i < count; ++i) s->AddItem(std::make_shared<int>(i));
  }

  ObjectPooler* MakePool(const std::string& templateName, int size) {
    Element* host = engine.CreateElement("Pooler");
    auto* pool = host->AddComponent<ObjectPooler>();
    pool->library = library.get();
    pool->PoolConfigs = {{{templateName}, size}};
    return pool;
  }

  // The view at a content position (0 = first child).
  static RecordingItemView* ViewAt(Scroller* s, size_t i) {
    return s->itemViews().at(i)->GetComponent<RecordingItemView>();
  }
  // The model shown by the view whose centre lies at the alignment point of
  // a centre-aligned horizontal scroller, or -1.
  static int ModelAtCentre(Scroller* s) {
    const float centre = s->ViewportSize() / 2;
    const float leading = s->ContentPadding().first;
    const std::vector<Element*> views = s->itemViews();
    for (size_t i = 0; i < views.size(); ++i) {
      const float start = s->ContentPosition() + leading + kItemSize * static_cast<float>(i);
      if (start <= centre && centre < start + kItemSize) return views[i]->GetComponent<RecordingItemView>()->model;
    }
    return -1;
  }

  Engine engine;
  HeadlessDriver driver{engine};
  HeadlessScreen screen{1080, 2340};
  HeadlessInput input{driver};
  Canvas* canvas = CreateCanvas("Canvas");
  ComponentRegistry registry;
  std::unique_ptr<TemplateLibrary> library;
};

}  // namespace kx::ui::test
