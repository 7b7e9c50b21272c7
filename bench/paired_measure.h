// Two measurements taken in turn in one benchmark loop (a pass over what
// changed and a full pass, say): the time and heap allocations of each per
// iteration, and the ratio of the second's time to the first's, reported as
// counters of the same run.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "allocation_counter.h"

namespace kx::bench {

class PairedMeasure {
 public:
  template <class Fn>
  void First(Fn&& fn) {
    Take(0, fn);
  }
  template <class Fn>
  void Second(Fn&& fn) {
    Take(1, fn);
  }

  void Report(benchmark::State& state, const std::string& first, const std::string& second) const {
    const double n = static_cast<double>(state.iterations());
    if (n <= 0) return;
    state.counters[first + "_us"] = seconds_[0] / n * 1e6;
    state.counters[second + "_us"] = seconds_[1] / n * 1e6;
    state.counters[second + "/" + first] = seconds_[0] > 0 ? seconds_[1] / seconds_[0] : 0;
    state.counters[first + "_allocs"] = static_cast<double>(allocations_[0]) / n;
    state.counters[second + "_allocs"] = static_cast<double>(allocations_[1]) / n;
  }

 private:
  template <class Fn>
  void Take(int which, Fn& fn) {
    using Clock = std::chrono::steady_clock;
    const long long before = g_allocations.load(std::memory_order_relaxed);
    const Clock::time_point start = Clock::now();
    fn();
    seconds_[which] += std::chrono::duration<double>(Clock::now() - start).count();
    allocations_[which] += g_allocations.load(std::memory_order_relaxed) - before;
  }

  double seconds_[2] = {0, 0};
  long long allocations_[2] = {0, 0};
};

}  // namespace kx::bench
