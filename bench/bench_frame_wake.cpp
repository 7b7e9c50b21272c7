// links: kx_notifications kx_platform
//
// What the frame loop's idle sleep costs and saves, in one run: an engine
// with nothing to do, run by the real-time driver for half a second per
// iteration, while another thread hands over a piece of work every 20-60 ms
// through MainThreadDispatcher (as the network and loader threads do).
// Counters per mode: frames run per second, and the time from a hand-over to
// its run on the frame thread (median and p99). "paced" wakes every frame
// time (60 a second); "idle" sleeps to the next deadline and is woken by the
// hand-over; the ratios compare idle with paced.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "notifications/main_thread_dispatcher.h"
#include "platform/engine/element.h"
#include "platform/engine/engine.h"
#include "platform/engine/real_time_driver.h"
#include "platform/log/log.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Run {
  double framesPerSecond = 0;
  std::vector<double> latenciesMs;
};

Run RunOnce(bool idleSleep, double seconds, unsigned seed) {
  kx::Engine engine;
  engine.CreateElement("Dispatcher")->AddComponent<kx::MainThreadDispatcher>();
  kx::RealTimeDriver driver(engine);
  driver.idleSleep = idleSleep;
  Run run;
  std::mutex lock;
  std::atomic<bool> done{false};
  std::thread poster([&] {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> gapMs(20, 60);
    // Let the first frames run before the first hand-over.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    while (Clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(gapMs(random)));
      const auto posted = Clock::now();
      kx::MainThreadDispatcher::RunOnMainThread([&run, &lock, posted] {
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - posted).count();
        std::lock_guard<std::mutex> guard(lock);
        run.latenciesMs.push_back(ms);
      });
    }
    done.store(true);
    driver.Stop();
  });
  const auto start = Clock::now();
  driver.Run();
  poster.join();
  const double ran = std::chrono::duration<double>(Clock::now() - start).count();
  run.framesPerSecond = ran > 0 ? static_cast<double>(driver.framesRun()) / ran : 0;
  return run;
}

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t at = std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size())));
  return values[at];
}

void BM_HandOverWhileIdle(benchmark::State& state) {
  kx::log::SetStderrEnabled(false);
  double paced = 0, idle = 0;
  std::vector<double> pacedMs, idleMs;
  unsigned seed = 1;
  for (auto _ : state) {
    // In turn, so both see the same machine.
    Run a = RunOnce(false, 0.5, seed);
    Run b = RunOnce(true, 0.5, seed++);
    paced += a.framesPerSecond;
    idle += b.framesPerSecond;
    pacedMs.insert(pacedMs.end(), a.latenciesMs.begin(), a.latenciesMs.end());
    idleMs.insert(idleMs.end(), b.latenciesMs.begin(), b.latenciesMs.end());
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["paced_frames_per_s"] = paced / n;
  state.counters["idle_frames_per_s"] = idle / n;
  state.counters["idle/paced_frames"] = paced > 0 ? idle / paced : 0;
  state.counters["paced_handover_ms_median"] = Percentile(pacedMs, 0.5);
  state.counters["paced_handover_ms_p99"] = Percentile(pacedMs, 0.99);
  state.counters["idle_handover_ms_median"] = Percentile(idleMs, 0.5);
  state.counters["idle_handover_ms_p99"] = Percentile(idleMs, 0.99);
  const double pacedMedian = Percentile(pacedMs, 0.5);
  state.counters["idle/paced_handover_median"] = pacedMedian > 0 ? Percentile(idleMs, 0.5) / pacedMedian : 0;
  state.counters["handovers"] = static_cast<double>(idleMs.size());
}
BENCHMARK(BM_HandOverWhileIdle)->Unit(benchmark::kMillisecond)->Iterations(6);

}  // namespace

BENCHMARK_MAIN();
