// links: kx_console_screens kx_ui_components kx_app_pool kx_resources
// The mirrored carousel of an older game at the size such games send (30
// rows of 60 items, the JSON benchmark's message): the whole road from the
// received text to a laid-out screen, with the share of the parse, the
// model and the views; the frame cost while the player drags the rows and
// an item row without a pause, with 60 and with 6 000 items a row, and the
// views alive; and the resident size with the covers cached, before and
// after the screen was shown 100 times. Figures and their ratios are
// printed together at the end of the run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "app/pool/object_pooler.h"
#include "carousel_message.h"
#include "console_screens/older_games/carousel/carousel.h"
#include "console_screens/older_games/carousel/carousel_item.h"
#include "console_screens/older_games/carousel/carousel_row.h"
#include "console_screens/older_games/carousel/console_carousel_controller.h"
#include "console_screens/older_games/carousel/console_carousel_model_builder.h"
#include "console_screens/older_games/console_commands.h"
#include "console_screens/older_games/older_game_components.h"
#include "console_screens/older_games/older_game_screen_builder.h"
#include "json/json.h"
#include "network/protocol/json_parse_helper.h"
#include "network/protocol/json_read.h"
#include "platform/engine/element.h"
#include "platform/engine/engine.h"
#include "platform/engine/headless_driver.h"
#include "platform/log/log.h"
#include "platform/ui/input/headless_input.h"
#include "platform/ui/layout/canvas.h"
#include "platform/ui/layout/rect_transform.h"
#include "platform/ui/render/headless_screen.h"
#include "platform/ui/templates/template_library.h"
#include "resources/loading/manager.h"
#include "ui/components/interface_components.h"
#include "ui/register_ui_components.h"
#include "ui/scroller/scroller.h"
#include "ui/ui_screen.h"

namespace {

using namespace kx;
using Clock = std::chrono::steady_clock;
using LightJSON::JSON;
using LightJSON::JSONPtr;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t i = std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size())));
  return values[i];
}

long ResidentKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

// The benchmark's message with every cover taken from the app's own
// pictures, so that loading them never leaves the machine.
std::string LocalCovers(int rows, int items) {
  JSONPtr message = JSON::Parse(bench::CarouselMessage(rows, items));
  JSONPtr carousel = protocol::Member(JSONParseHelper::GetSetupData(message), "mainCarousel");
  int n = 0;
  for (const JSONPtr& row : carousel->GetField("rows")->Elements()) {
    for (const JSONPtr& item : row->GetField("items")->Elements()) {
      const int cover = n++ % 12 + 1;
      item->SetField("image", std::string("local://older_games/covers/cover_") + (cover < 10 ? "0" : "") +
                                  std::to_string(cover));
    }
  }
  return JSON::Stringify(message);
}

struct Figures {
  double buildMedian = 0, parseShare = 0, modelShare = 0, viewsShare = 0;
  double frame60Median = 0, frame60P99 = 0, frame6000Median = 0, frame6000P99 = 0;
  size_t views60 = 0, views6000 = 0;
  long rssShown = 0, rssAfter100 = 0, rssBefore = 0;
  size_t messageBytes = 0;
};
Figures g;

struct Scene {
  Scene() {
    RegisterOlderGameTemplateComponents(ui::TemplateLibrary::Default().registry());
    OlderGameCommands::SetSink([](const JSONPtr&) {});
    engine.CreateElement("Resources")->AddComponent<ResourceLoading::Manager>();
    canvas = ui::CreateCanvas("Canvas");
    driver.Step();
  }
  ~Scene() { OlderGameCommands::SetSink({}); }

  // Received text to a laid-out screen; the three phases' times.
  UiScreen* Receive(const std::string& text, double* parse = nullptr, double* model = nullptr,
                    double* views = nullptr) {
    const auto t0 = Clock::now();
    JSONPtr message = JSON::Parse(text);
    const auto t1 = Clock::now();
    JSONPtr setup = JSONParseHelper::GetSetupData(message);
    auto built = ConsoleCarouselModelBuilder::BuildModel(protocol::Member(setup, "mainCarousel"));
    const auto t2 = Clock::now();
    UiScreen* screen = builder.BuildCarouselScreen(built);
    screen->element()->AddComponent<ConsoleCarouselController>();
    screen->element()->SetParent(canvas->element());
    ui::RectOf(screen->element())->Stretch();
    driver.Step();  // starts, fills the visible rows and lays them out
    const auto t3 = Clock::now();
    if (parse) *parse = Ms(t1 - t0);
    if (model) *model = Ms(t2 - t1);
    if (views) *views = Ms(t3 - t2);
    return screen;
  }
  void Drop(UiScreen* screen) {
    Element::Destroy(screen->element());
    driver.Step();
  }

  Engine engine;
  HeadlessDriver driver{engine};
  ui::HeadlessScreen screen{1080, 2340};
  ui::HeadlessInput input{driver};
  ui::Canvas* canvas = nullptr;
  OlderGameScreenBuilder builder;
};

void BM_ResidentSize(benchmark::State& state) {
  Scene scene;
  const std::string text = LocalCovers(30, 60);
  for (auto _ : state) {
    g.rssBefore = ResidentKiB();
    UiScreen* s = scene.Receive(text);
    // The covers load on the resource workers and are then cached.
    scene.driver.StepSeconds(1.0);
    g.rssShown = ResidentKiB();
    scene.Drop(s);
    for (int i = 0; i < 100; ++i) {
      UiScreen* again = scene.Receive(text);
      scene.driver.Step();
      scene.Drop(again);
    }
    scene.driver.StepSeconds(2.0);  // textures let go are unloaded 100 frames later
    g.rssAfter100 = ResidentKiB();
  }
  state.counters["rss_shown_kib"] = static_cast<double>(g.rssShown);
  state.counters["rss_after_100_kib"] = static_cast<double>(g.rssAfter100);
}
BENCHMARK(BM_ResidentSize)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ReceivedToLaidOut(benchmark::State& state) {
  Scene scene;
  const std::string text = LocalCovers(30, 60);
  g.messageBytes = text.size();
  std::vector<double> total, parse, model, views;
  for (auto _ : state) {
    double p = 0, m = 0, v = 0;
    UiScreen* s = scene.Receive(text, &p, &m, &v);
    state.PauseTiming();
    total.push_back(p + m + v);
    parse.push_back(p);
    model.push_back(m);
    views.push_back(v);
    scene.Drop(s);
    state.ResumeTiming();
  }
  g.buildMedian = Percentile(total, 0.5);
  const double sum = Percentile(parse, 0.5) + Percentile(model, 0.5) + Percentile(views, 0.5);
  g.parseShare = Percentile(parse, 0.5) / sum;
  g.modelShare = Percentile(model, 0.5) / sum;
  g.viewsShare = Percentile(views, 0.5) / sum;
  state.counters["median_ms"] = g.buildMedian;
  state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_ReceivedToLaidOut)->Unit(benchmark::kMillisecond)->Iterations(40);

// Frames of a finger that never stops: up and down across the rows, then
// along the focused row, each stroke long enough to pass many views.
void DragFrames(benchmark::State& state, int items, double& median, double& p99, size_t& viewsAlive) {
  Scene scene;
  UiScreen* s = scene.Receive(LocalCovers(30, items));
  s->element()->GetComponent<ConsoleCarouselController>()->OnConsoleFocusMessage(3, items / 2, 0);
  scene.driver.StepSeconds(0.5);
  std::vector<double> frames;
  size_t mostViews = 0;
  auto alive = [&] {
    return s->element()->GetComponentsInChildren<CarouselItem>().size() +
           s->element()->GetComponentsInChildren<CarouselRow>().size();
  };
  for (auto _ : state) {
    for (int stroke = 0; stroke < 8; ++stroke) {
      const bool vertical = stroke % 2 == 0;
      const float sign = (stroke / 2) % 2 == 0 ? 1.0f : -1.0f;
      ui::Vector2 at{540, 1300};
      scene.input.finger.Press(at);
      for (int f = 0; f < 90; ++f) {
        at = at + (vertical ? ui::Vector2{0, 28 * sign} : ui::Vector2{-28 * sign, 0});
        // The finger stays on the screen: it jumps back, as a thumb does.
        if (at.y > 2100 || at.y < 500 || at.x < 40 || at.x > 1040) {
          scene.input.finger.Release();
          at = {540, 1300};
          scene.input.finger.Press(at);
        }
        const auto t0 = Clock::now();
        scene.input.finger.MoveTo(at);
        frames.push_back(Ms(Clock::now() - t0));
        mostViews = std::max(mostViews, alive());
      }
      scene.input.finger.Release();
    }
  }
  median = Percentile(frames, 0.5);
  p99 = Percentile(frames, 0.99);
  viewsAlive = mostViews;
  state.counters["median_ms"] = median;
  state.counters["p99_ms"] = p99;
  state.counters["views_alive"] = static_cast<double>(mostViews);
}

void BM_DragFrame60(benchmark::State& state) { DragFrames(state, 60, g.frame60Median, g.frame60P99, g.views60); }
void BM_DragFrame6000(benchmark::State& state) {
  DragFrames(state, 6000, g.frame6000Median, g.frame6000P99, g.views6000);
}
BENCHMARK(BM_DragFrame60)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DragFrame6000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  kx::log::SetStderrLevel(kx::log::Level::Error);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("\nolder-game carousel, 30 x 60 items, %zu bytes received\n", g.messageBytes);
  std::printf("  received -> laid out: %.2f ms median (budget 8 ms: %.2f of it); parse %.0f%%, model %.0f%%, views %.0f%%\n",
              g.buildMedian, g.buildMedian / 8.0, 100 * g.parseShare, 100 * g.modelShare, 100 * g.viewsShare);
  std::printf("  drag frame,    60 items a row: %.3f ms median, %.3f ms p99 (budget 1 / 4 ms: %.2f / %.2f), %zu views alive\n",
              g.frame60Median, g.frame60P99, g.frame60Median / 1.0, g.frame60P99 / 4.0, g.views60);
  std::printf("  drag frame, 6 000 items a row: %.3f ms median, %.3f ms p99, %zu views alive; 6 000 / 60: %.2f (median), %.2f (p99)\n",
              g.frame6000Median, g.frame6000P99, g.views6000, g.frame6000Median / g.frame60Median,
              g.frame6000P99 / g.frame60P99);
  std::printf("  resident: %ld KiB before, %ld KiB shown with covers, %ld KiB after 100 more shows (growth %.3f of shown)\n",
              g.rssBefore, g.rssShown, g.rssAfter100,
              g.rssShown > 0 ? static_cast<double>(g.rssAfter100 - g.rssShown) / static_cast<double>(g.rssShown) : 0.0);
  return 0;
}
