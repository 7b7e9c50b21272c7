// links: kx_console_screens kx_console_emulator_lib
// The console screens' costs on the frame thread, with the real session
// connected over loopback to an in-process console emulator (kx2022): an
// interface message for a swipe pad with 8 shortcuts and a navigation bar,
// from arrival to the laid-out screen; a frame while the pad is shown and
// motion streams at 100 Hz; and the allocations of an idle frame on the pad.
// Medians and 99th percentiles are printed as counters (milliseconds).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "console_emulator/emulator.h"
#include "console_emulator/scenario.h"
#include "console_screens/console_screen_builder.h"
#include "console_screens/console_screen_components.h"
#include "network/motion/accelerometer_handler.h"
#include "network/session/console_network_manager.h"
#include "platform/engine/engine.h"
#include "platform/engine/headless_driver.h"
#include "platform/log/log.h"
#include "platform/sensors/accelerometer.h"
#include "platform/sensors/synthetic_dancer.h"
#include "platform/ui/input/headless_input.h"
#include "platform/ui/layout/canvas.h"
#include "platform/ui/render/screen.h"
#include "platform/ui/templates/template_library.h"
#include "ui/ui_manager.h"
#include "ui/ui_screen.h"

#include "allocation_counter.h"

namespace {

using namespace kx;
namespace ce = console_emulator;
using Clock = std::chrono::steady_clock;

class Builder : public IConsoleScreenBuilder, public ConsoleScreenBuilder {
 public:
  UiScreen* BuildGenericScreen(const LightJSON::JSONPtr& s, bool p) override { return ConsoleScreenBuilder::BuildGenericScreen(s, p); }
  void AddKX2019NavBar(UiScreen* s, const LightJSON::JSONPtr& j) override { ConsoleScreenBuilder::AddKX2019NavBar(s, j); }
  UiScreen* BuildSearchFieldPopup(bool p) override { return ConsoleScreenBuilder::BuildSearchFieldPopup(p); }
};

std::string Entry(int i) {
  return R"({"title": "Shortcut )" + std::to_string(i) + R"(", "icon": "", "command": "{\"root\":{\"__class\":\"S)" +
         std::to_string(i) + R"(\"}}"})";
}

std::string PadMessage() {
  std::string shortcuts;
  for (int i = 0; i < 8; ++i) shortcuts += (i ? "," : "") + Entry(i);
  return R"({"__class": "KX_PhoneUiSetupData", "setupData": {"__class": "KX_PhoneUiData", "navigationBar": [)" +
         Entry(99) + R"(], "shortcuts": [)" + shortcuts + R"(]}, "inputSetup": {"isEnabled": true}})";
}

// The app's pieces on one engine, connected to the emulator.
struct App {
  explicit App(const std::string& steps) {
    ui::ScreenMetrics metrics;
    metrics.width = 1080;
    metrics.height = 2340;
    ui::Screen::SetMetrics(metrics);
    RegisterConsoleScreenComponentsOnce(ui::TemplateLibrary::Default().registry());
    canvas = ui::CreateCanvas("Canvas");
    ConsoleNetworkManager::Settings settings;
    settings.connectionTimeoutSeconds = 100000;
    Element* sessionElement = engine.CreateElement("Session");
    session = sessionElement->AddComponent<ConsoleNetworkManager>(std::move(settings));
    sessionElement->AddComponent<AccelerometerHandler>();
    manager = UiManager::Create(canvas->element());
    manager->SetConsoleScreenBuilder(&builder);
    driver.Step();
    std::string error;
    auto scenario = ce::ParseScenario(R"({"name": "bench", "console": {"kxVersion": "kx2022"}, "steps": [{"step": "handshake"})" +
                                          steps + "]}",
                                      &error);
    ce::EmulatorConfig config;
    config.port = 0;
    config.discovery = false;
    config.discoveryPort = 0;
    config.closeTimeoutSeconds = 1;
    ce::ApplyConsoleBlock(*scenario, {}, &config.identity, &error);
    emulator = std::make_unique<ce::ConsoleEmulator>(std::move(config), std::move(*scenario));
    emulator->Start(&error);
    ConsoleServer console;
    console.Protocol = emulator->config().EffectiveProtocol();
    console.PairingUrl = "http://127.0.0.1:" + std::to_string(emulator->Port());
    session->Connect(console);
    driver.RunUntil([&] { return session->connectionState() == ConnectionState::Connected; }, 20);
  }
  ~App() {
    manager->SetConsoleScreenBuilder(nullptr);
    for (Element* root : engine.roots()) Element::Destroy(root);
    driver.Step();
    emulator->Stop();
    platform::SetAccelerometer(nullptr);
  }
  void ShowPad() {
    manager->UIMessageReceived(LightJSON::JSON::Parse(PadMessage()));
    driver.StepSeconds(1);  // the screen transition
  }

  Engine engine;
  HeadlessDriver driver{engine};
  ui::HeadlessInput input{driver};
  ui::Canvas* canvas = nullptr;
  ConsoleNetworkManager* session = nullptr;
  UiManager* manager = nullptr;
  Builder builder;
  std::unique_ptr<ce::ConsoleEmulator> emulator;
};

double Percentile(std::vector<double> v, double q) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())))];
}

void Report(benchmark::State& state, const std::vector<double>& ms) {
  state.counters["median_ms"] = Percentile(ms, 0.5);
  state.counters["p99_ms"] = Percentile(ms, 0.99);
}

void BM_PadMessageToLaidOutScreen(benchmark::State& state) {
  log::SetStderrLevel(log::Level::Error);
  App app("");
  const LightJSON::JSONPtr message = LightJSON::JSON::Parse(PadMessage());
  std::vector<double> ms;
  for (auto _ : state) {
    auto start = Clock::now();
    app.manager->UIMessageReceived(message);
    app.canvas->UpdateLayout();
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    state.PauseTiming();
    app.driver.Step();  // the replaced screen goes at the end of the frame
    state.ResumeTiming();
  }
  Report(state, ms);
}
BENCHMARK(BM_PadMessageToLaidOutScreen)->Unit(benchmark::kMicrosecond)->Iterations(400);

void BM_FrameOnPadWhileMotionStreams(benchmark::State& state) {
  log::SetStderrLevel(log::Level::Error);
  platform::SyntheticDancerSettings dancer;
  dancer.sampleRateHz = 100;
  platform::SetAccelerometer(std::make_shared<platform::SyntheticDancer>(dancer));
  App app(R"(, {"step": "motionStart"}, {"step": "wait", "seconds": 600})");
  app.ShowPad();
  std::vector<double> ms;
  for (auto _ : state) {
    auto start = Clock::now();
    app.driver.Step();
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  Report(state, ms);
  // The batches leave on the virtual clock; give the last ones time to land.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  auto summary = app.emulator->Summary();
  state.counters["batches_received"] = summary.phones.empty() ? 0 : summary.phones[0].batches;
}
BENCHMARK(BM_FrameOnPadWhileMotionStreams)->Unit(benchmark::kMicrosecond)->Iterations(600);

// Allocations of an idle frame, on the pad (range 1) and, in the same run,
// on the landing screen the manager starts with (range 0), the engine's own.
void BM_IdleFrameAllocations(benchmark::State& state) {
  log::SetStderrLevel(log::Level::Error);
  App app("");
  if (state.range(0) == 1) app.ShowPad();
  app.driver.StepSeconds(1);
  uint64_t frames = 0;
  const long long before = kx::bench::g_allocations.load();
  for (auto _ : state) {
    app.driver.Step();
    ++frames;
  }
  state.counters["allocations_per_frame"] =
      static_cast<double>(kx::bench::g_allocations.load() - before) / static_cast<double>(std::max<uint64_t>(frames, 1));
}
BENCHMARK(BM_IdleFrameAllocations)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Iterations(600);

}  // namespace

BENCHMARK_MAIN();
