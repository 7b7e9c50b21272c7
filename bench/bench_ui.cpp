// links: kx_platform_ui kx_ui kx_app_shell
// The interface engine's costs that the screens pay often: instantiating a
// cached template (screens, pooled list items), the layout pass after a
// change, and drawing a full screen on the headless software renderer.
// Heap allocations are counted (operator new is replaced in this binary).
#include <benchmark/benchmark.h>

#include <functional>
#include <string>

#include "platform/engine/engine.h"
#include "platform/engine/headless_driver.h"
#include "platform/ui/layout/canvas.h"
#include "platform/ui/render/headless_screen.h"
#include "platform/ui/render/ui_renderer.h"
#include "platform/ui/layout/layout.h"
#include "platform/ui/layout/rect_transform.h"
#include "platform/ui/templates/component_registry.h"
#include "platform/ui/templates/template_library.h"
#include "platform/ui/widgets/text.h"
#include "app/shell/start_scene.h"
#include "localization/localization_manager.h"

#include "allocation_counter.h"
#include "paired_measure.h"

using kx::bench::g_allocations;

namespace {

using namespace kx;
using namespace kx::ui;

TemplateLibrary& Library() {
  // The assets folder of the build, with the screens' components.
  static TemplateLibrary& library = [] {
    // The same components the app registers, so the screens' templates
    // (localized texts, pools, console widgets) instantiate as they do there.
    shell::RegisterAppComponents();
    return std::ref(TemplateLibrary::Default());
  }();
  return library;
}

void BM_InstantiateCachedTemplate(benchmark::State& state) {
  Engine engine;
  HeadlessScreen screen(1080, 2340);
  Canvas* canvas = CreateCanvas("Canvas");
  Library().Load("sample_panel");
  HeadlessDriver driver(engine);
  for (auto _ : state) {
    Element* e = Library().Instantiate("sample_panel", canvas->element());
    benchmark::DoNotOptimize(e);
    Element::Destroy(e);
    driver.Step();
  }
}
BENCHMARK(BM_InstantiateCachedTemplate);

void BM_LayoutPassAfterAChange(benchmark::State& state) {
  Engine engine;
  HeadlessScreen screen(1080, 2340);
  Canvas* canvas = CreateCanvas("Canvas");
  Element* panel = Library().Instantiate("sample_panel", canvas->element());
  RectTransform* card = RectOf(panel->FindPath("Card"));
  float width = 900;
  for (auto _ : state) {
    width = width == 900 ? 880 : 900;
    card->SetSizeDelta({width, 960});
    canvas->UpdateLayout();
  }
}
BENCHMARK(BM_LayoutPassAfterAChange);

// The sample panel on a 1080 x 2340 screen, after its first second.
struct PanelScene {
  PanelScene() { driver.StepSeconds(1.0); }
  Engine engine;
  HeadlessDriver driver{engine};
  HeadlessScreen screen{1080, 2340};
  Canvas* canvas = CreateCanvas("Canvas");
  bool built = Library().Instantiate("sample_panel", canvas->element()) != nullptr;
};

// One label of the sample panel changes its text: the pass over what
// changed against a pass over the whole tree, timed and counted in the same
// run (time per pass, allocations per pass, and their ratio).
void BM_LayoutPassIncrementalVsFull(benchmark::State& state) {
  PanelScene scene;
  if (!scene.built) {
    state.SkipWithError("no sample panel");
    return;
  }
  Canvas* canvas = scene.canvas;
  Text* label = canvas->element()->GetComponentInChildren<Text>();
  if (!label) {
    state.SkipWithError("no text on the panel");
    return;
  }
  const std::string original = label->text();
  const std::string other = original + " ";
  bool flip = false;
  // Both texts are measured once before counting, so their glyphs are cached.
  for (int warm = 0; warm < 2; ++warm) {
    label->SetText((flip = !flip) ? other : original);
    canvas->UpdateLayout();
  }
  kx::bench::PairedMeasure measure;
  for (auto _ : state) {
    label->SetText((flip = !flip) ? other : original);
    measure.First([canvas] { canvas->UpdateLayout(); });
    MarkLayoutChanged();
    measure.Second([canvas] { canvas->UpdateLayout(); });
  }
  measure.Report(state, "incremental", "full");
}
BENCHMARK(BM_LayoutPassIncrementalVsFull);

// The steady state: a frame's layout pass when nothing changed.
void BM_LayoutPassUnchanged(benchmark::State& state) {
  PanelScene scene;
  if (!scene.built) {
    state.SkipWithError("no sample panel");
    return;
  }
  Canvas* canvas = scene.canvas;
  long long allocations = 0;
  for (auto _ : state) {
    const long long before = g_allocations.load(std::memory_order_relaxed);
    canvas->UpdateLayout();
    allocations += g_allocations.load(std::memory_order_relaxed) - before;
  }
  state.counters["allocs/pass"] =
      benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_LayoutPassUnchanged);

void BM_DrawScreenHeadless(benchmark::State& state) {
  Engine engine;
  HeadlessScreen screen(static_cast<int>(state.range(0)), static_cast<int>(state.range(0) * 13 / 6));
  Canvas* canvas = CreateCanvas("Canvas");
  Library().Instantiate("sample_panel", canvas->element());
  screen.Render();
  for (auto _ : state) {
    screen.Invalidate();  // the whole frame every time
    screen.Render();
  }
}
BENCHMARK(BM_DrawScreenHeadless)->Arg(540)->Arg(1080)->Unit(benchmark::kMillisecond);

// The landing screen on a 1080 x 2340 phone once its entrance has played:
// a whole frame drawn, and a frame in which nothing changed (which the
// screen recognises and leaves as it is).
void DrawLanding(benchmark::State& state, bool changed) {
  Engine engine;
  HeadlessDriver driver(engine);
  HeadlessScreen screen(1080, 2340);
  // The app's string table, so the landing's texts are drawn as they are there.
  LocalizationSources sources;
  sources.database = std::shared_ptr<const StringDatabase>(&StringDatabase::BuiltIn(), [](const StringDatabase*) {});
  sources.systemLanguage = platform::SystemLanguage::English;
  engine.CreateElement("Localization")->AddComponent<LocalizationManager>(std::move(sources));
  Canvas* canvas = CreateCanvas("Canvas");
  if (!Library().Instantiate("screen_landing", canvas->element())) {
    state.SkipWithError("no landing template");
    return;
  }
  driver.StepSeconds(1.0);
  screen.Render();
  for (auto _ : state) {
    if (changed) screen.Invalidate();
    screen.Render();
  }
  const RenderStats& drawn = screen.renderer().stats();
  state.counters["quads"] = drawn.quads;
  state.counters["fills"] = drawn.fills;
  state.counters["stretchesReused"] = drawn.stretchesReused;
  state.counters["glyphRuns"] = drawn.glyphRuns;
  state.counters["meshes"] = drawn.meshes;
  state.counters["drawn"] = static_cast<double>(screen.drawnFrames());
  state.counters["left"] = static_cast<double>(screen.skippedFrames());
}

void BM_DrawLandingFull(benchmark::State& state) { DrawLanding(state, true); }
BENCHMARK(BM_DrawLandingFull)->Unit(benchmark::kMillisecond);

void BM_DrawLandingUnchanged(benchmark::State& state) { DrawLanding(state, false); }
BENCHMARK(BM_DrawLandingUnchanged)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
