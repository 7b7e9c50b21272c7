// links: kx_ui_scroller kx_app_pool
// A frame of a scrolling list of 1000 models: the recycling scroller (a few
// pooled views, rotated as the content moves) against a content with one
// view per model, and the cost of building each. Heap allocations are
// counted (operator new is replaced in this binary) and reported per frame
// or per build as counters.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include "app/pool/object_pooler.h"
#include "platform/engine/engine.h"
#include "platform/engine/headless_driver.h"
#include "platform/ui/layout/canvas.h"
#include "platform/ui/render/headless_screen.h"
#include "platform/ui/widgets/image.h"
#include "platform/ui/layout/layout.h"
#include "platform/ui/layout/rect_transform.h"
#include "platform/ui/templates/template_library.h"
#include "platform/ui/widgets/text.h"
#include "ui/scroller/scroller.h"

#include "allocation_counter.h"
#include "paired_measure.h"

using kx::bench::g_allocations;

namespace {

using namespace kx;
using namespace kx::ui;

constexpr int kModels = 1000;
constexpr float kItem = 300;

// A cover-like view: a picture and a caption showing the model's number.
class BenchItemView : public Component, public IScrollItemView {
 public:
  void SetModel(const ScrollModel& model, int index) override {
    (void)index;
    if (!label) label = element()->Find("Label")->GetComponent<Text>();
    auto value = model.As<int>();
    label->SetText(value ? std::to_string(*value) : std::string());
  }
  Text* label = nullptr;
};

struct Scene {
  Scene() {
    RegisterUiComponents(registry);
    RegisterScrollerComponents(registry);
    registry.Register<BenchItemView>("BenchItemView");
    TemplateLibrarySettings settings;
    settings.registry = &registry;
    library = std::make_unique<TemplateLibrary>(settings);
    library->AddFromText("bench_item", R"({
      "name": "Item", "rect": {"size": [300, 300]},
      "components": [
        {"type": "Image"},
        {"type": "LayoutElement", "minWidth": 300, "preferredWidth": 300, "minHeight": 300, "preferredHeight": 300},
        {"type": "BenchItemView"}
      ],
      "children": [{"name": "Label", "rect": {"anchors": "stretch"},
                    "components": [{"type": "Text", "text": "0", "fontSize": 40}]}]})");
    canvas = CreateCanvas("Canvas");
  }

  RectTransform* Viewport() {
    Element* e = CreateUiElement(canvas->element(), "Viewport");
    RectTransform* rt = RectOf(e);
    rt->SetAnchors({0, 0}, {0, 0});
    rt->SetPivot({0, 0});
    rt->SetAnchoredPosition({40, 1000});
    rt->SetSizeDelta({1000, 400});
    e->AddComponent<Image>();
    return rt;
  }

  Engine engine;
  HeadlessDriver driver{engine};
  HeadlessScreen screen{1080, 2340};
  ComponentRegistry registry;
  std::unique_ptr<TemplateLibrary> library;
  Canvas* canvas = nullptr;
};

Scroller* MakeRecyclingList(Scene& scene) {
  Element* poolHost = scene.engine.CreateElement("Pooler");
  auto* pool = poolHost->AddComponent<ObjectPooler>();
  pool->library = scene.library.get();
  pool->PoolConfigs = {{{"bench_item"}, 8}};
  RectTransform* viewport = scene.Viewport();
  Element* content = CreateUiElement(viewport->element(), "Content");
  content->AddComponent<HorizontalLayoutGroup>()->childForceExpandWidth = false;
  auto* s = viewport->element()->AddComponent<Scroller>();
  s->Content = RectOf(content);
  s->ItemTemplate.name = "bench_item";
  s->Loop = true;
  s->library = scene.library.get();
  for (int i = 0; i < kModels; ++i) s->AddItem(std::make_shared<int>(i));
  return s;
}

// What a list without recycling does: one view per model in the content.
RectTransform* MakeViewPerModelList(Scene& scene) {
  RectTransform* viewport = scene.Viewport();
  Element* content = CreateUiElement(viewport->element(), "Content");
  auto* group = content->AddComponent<HorizontalLayoutGroup>();
  group->childForceExpandWidth = false;
  RectTransform* rt = RectOf(content);
  rt->SetAnchors({0, 0}, {0, 1});
  rt->SetPivot({0, 0.5f});
  rt->SetSizeWithCurrentAnchors(0, kItem * kModels);
  for (int i = 0; i < kModels; ++i) {
    Element* view = scene.library->Instantiate("bench_item", content);
    view->GetComponent<BenchItemView>()->SetModel(std::make_shared<int>(i), i);
  }
  return rt;
}

void BM_RecyclingLoopFrame(benchmark::State& state) {
  Scene scene;
  Scroller* list = MakeRecyclingList(scene);
  scene.driver.Step();
  scene.driver.Step();
  // A steady scroll of 37 units a frame (about 2200 units/s at 60 fps).
  long long allocations = 0;
  for (auto _ : state) {
    const long long before = g_allocations.load(std::memory_order_relaxed);
    list->SetContentPosition(list->ContentPosition() - 37);
    scene.driver.Step();
    allocations += g_allocations.load(std::memory_order_relaxed) - before;
  }
  state.counters["views"] = static_cast<double>(list->itemViews().size());
  state.counters["allocs/frame"] =
      benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_RecyclingLoopFrame);

// The same frames, each followed by one in which the whole tree is laid out
// again (what every change cost before layout went by what changed): both
// timed in the same run, with their ratio and allocations per frame.
void BM_RecyclingLoopFrameVsFullLayout(benchmark::State& state) {
  Scene scene;
  Scroller* list = MakeRecyclingList(scene);
  scene.driver.Step();
  scene.driver.Step();
  kx::bench::PairedMeasure measure;
  for (auto _ : state) {
    measure.First([&] {
      list->SetContentPosition(list->ContentPosition() - 37);
      scene.driver.Step();
    });
    measure.Second([&] {
      list->SetContentPosition(list->ContentPosition() - 37);
      MarkLayoutChanged();
      scene.driver.Step();
    });
  }
  measure.Report(state, "frame", "full_layout_frame");
}
BENCHMARK(BM_RecyclingLoopFrameVsFullLayout);

void BM_ViewPerModelFrame(benchmark::State& state) {
  Scene scene;
  RectTransform* content = MakeViewPerModelList(scene);
  scene.driver.Step();
  float position = 0;
  long long allocations = 0;
  for (auto _ : state) {
    const long long before = g_allocations.load(std::memory_order_relaxed);
    position -= 37;
    if (position < -kItem * (kModels - 4)) position = 0;
    content->SetAnchoredPosition({position, 0});
    scene.driver.Step();
    allocations += g_allocations.load(std::memory_order_relaxed) - before;
  }
  state.counters["views"] = static_cast<double>(content->element()->childCount());
  state.counters["allocs/frame"] =
      benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ViewPerModelFrame)->Unit(benchmark::kMicrosecond);

// Building the list and its first frame.
template <class Build>
void BuildAndFirstFrame(benchmark::State& state, Build build) {
  long long allocations = 0;
  for (auto _ : state) {
    Scene scene;
    const long long before = g_allocations.load(std::memory_order_relaxed);
    build(scene);
    scene.driver.Step();
    allocations += g_allocations.load(std::memory_order_relaxed) - before;
  }
  state.counters["allocs/build"] =
      benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}

void BM_BuildRecyclingList(benchmark::State& state) {
  BuildAndFirstFrame(state, [](Scene& scene) { MakeRecyclingList(scene); });
}
BENCHMARK(BM_BuildRecyclingList)->Unit(benchmark::kMillisecond);

void BM_BuildViewPerModelList(benchmark::State& state) {
  BuildAndFirstFrame(state, [](Scene& scene) { MakeViewPerModelList(scene); });
}
BENCHMARK(BM_BuildViewPerModelList)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
