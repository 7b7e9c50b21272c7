// links: kx_platform_ui
// The interface engine's costs that the screens pay often: instantiating a
// cached template (screens, pooled list items), the layout pass after a
// change, and drawing a full screen on the headless software renderer.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/engine/engine.h"
#include "platform/engine/headless_driver.h"
#include "platform/ui/layout/canvas.h"
#include "platform/ui/render/headless_screen.h"
#include "platform/ui/layout/layout.h"
#include "platform/ui/layout/rect_transform.h"
#include "platform/ui/templates/template_library.h"

namespace {

using namespace kx;
using namespace kx::ui;

TemplateLibrary& Library() {
  static TemplateLibrary library;  // the assets folder of the build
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

void BM_DrawScreenHeadless(benchmark::State& state) {
  Engine engine;
  HeadlessScreen screen(static_cast<int>(state.range(0)), static_cast<int>(state.range(0) * 13 / 6));
  Canvas* canvas = CreateCanvas("Canvas");
  Library().Instantiate("sample_panel", canvas->element());
  screen.Render();
  for (auto _ : state) screen.Render();
}
BENCHMARK(BM_DrawScreenHeadless)->Arg(540)->Arg(1080)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
