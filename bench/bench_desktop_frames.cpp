// links: kx_platform_ui kx_ui
// Frame pacing of the desktop window while something on screen moves: the
// sample panel with a picture sliding across it, in the real-time frame
// loop of the desktop host. Prints the median and 99th percentile of the
// intervals between drawn frames, the frames per second and the frames
// dropped (an interval longer than one and a half frames). Needs a display
// (bench/desktop_frames.sh starts a virtual one).
//
//   bench_desktop_frames [SECONDS]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/ui/desktop/desktop_host.h"
#include "platform/ui/layout/canvas.h"
#include "platform/ui/layout/rect_transform.h"
#include "platform/ui/templates/component_registry.h"
#include "platform/ui/templates/template_library.h"
#include "platform/ui/widgets/image.h"
#include "ui/register_ui_components.h"

namespace {

using namespace kx;
using namespace kx::ui;
using SteadyClock = std::chrono::steady_clock;

constexpr double kSettleSeconds = 1.0;

// Slides its element across the screen, one full sweep a second, and ends
// the run once the measure is over.
class Slider : public Component {
 public:
  double seconds = 5;

 protected:
  void Update() override {
    const double t = engine().clock().time;
    if (RectTransform* rect = element()->GetComponent<RectTransform>())
      rect->SetAnchoredPositionX(static_cast<float>(400 * std::sin(t * 2 * 3.14159265358979)));
    if (t > kSettleSeconds + seconds) engine().Quit();
  }
};

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 5;
  Engine engine;
  RegisterUiScreenComponentsOnce(ComponentRegistry::Default());
  Canvas* canvas = CreateCanvas("Canvas");
  TemplateLibrary::Default().Instantiate("sample_panel", canvas->element());
  Element* moving = CreateUiElement(canvas->element(), "Moving");
  RectOf(moving)->SetSizeDelta({200, 200});
  moving->AddComponent<Image>()->SetColor(Color::Bytes(240, 80, 160));
  moving->AddComponent<Slider>()->seconds = seconds;

  std::vector<double> intervals;
  SteadyClock::time_point last{};
  auto drawn = engine.OnRender.Subscribe([&] {
    const SteadyClock::time_point now = SteadyClock::now();
    if (engine.clock().time > kSettleSeconds && last != SteadyClock::time_point{})
      intervals.push_back(std::chrono::duration<double, std::milli>(now - last).count());
    last = now;
  });

  DesktopHostSettings settings;
  settings.windowScale = 0.4f;
  DesktopHost host(settings);
  if (!host.Run(engine)) {
    std::fprintf(stderr, "no window (is DISPLAY set?)\n");
    return 1;
  }
  if (intervals.empty()) {
    std::fprintf(stderr, "no frames measured\n");
    return 1;
  }
  std::vector<double> sorted = intervals;
  std::sort(sorted.begin(), sorted.end());
  const double frame = 1000.0 / 60;
  const auto dropped = std::count_if(intervals.begin(), intervals.end(), [frame](double ms) { return ms > 1.5 * frame; });
  double total = 0;
  for (double ms : intervals) total += ms;
  std::printf("moving picture over the sample panel, %zu frames in %.1f s\n", intervals.size(), total / 1000);
  std::printf("interval median %.2f ms  p99 %.2f ms  (budget %.2f ms)\n", sorted[sorted.size() / 2],
              sorted[std::min(sorted.size() - 1, sorted.size() * 99 / 100)], frame);
  std::printf("frames/s %.1f  dropped %ld (%.2f %%)\n", intervals.size() / (total / 1000), static_cast<long>(dropped),
              100.0 * static_cast<double>(dropped) / static_cast<double>(intervals.size()));
  return 0;
}
