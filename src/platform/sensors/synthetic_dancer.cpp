#include "platform/sensors/synthetic_dancer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/engine/time.h"

namespace kx::platform {
namespace {

// How each move shakes the phone on each axis, in g at intensity 1: a swing
// on the beat, its second harmonic, and a short hit at the start of a beat.
struct Move {
  double swing[3];
  double harmonic[3];
  double hit[3];
};

constexpr Move kMoves[] = {
    {{0.9, 0.3, 0.4}, {0.2, 0.1, 0.1}, {0.2, 0.8, 0.1}},  // arm swings side to side
    {{0.3, 0.8, 0.2}, {0.1, 0.3, 0.2}, {0.1, 1.0, 0.3}},  // punches up
    {{0.5, 0.2, 0.9}, {0.3, 0.1, 0.2}, {0.4, 0.3, 0.6}},  // waves to the front
    {{0.6, 0.6, 0.6}, {0.4, 0.2, 0.3}, {0.6, 0.6, 0.2}},  // turns with a circle
};
constexpr int kBeatsPerMove = 8;
// About the noise of a phone's sensor at rest.
constexpr double kNoise = 0.004;
// Beyond this many samples a single frame keeps only the latest ones.
constexpr double kLongestFrameSeconds = 1.0;
// Frame edges that are a hair off a sample time still count it once.
constexpr double kEdgeSlack = 1e-9;

uint64_t SplitMix(uint64_t x) {
  x += 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

// Uniform in [-1, 1].
double Noise(uint64_t seed, int64_t index, int axis) {
  uint64_t h = SplitMix(seed ^ SplitMix(static_cast<uint64_t>(index) * 3 + static_cast<uint64_t>(axis)));
  return static_cast<double>(h >> 11) / static_cast<double>(1ULL << 52) - 1.0;
}

float Clamp(double value) {
  return static_cast<float>(std::clamp(value, -static_cast<double>(kDesktopAccelerometerRange),
                                       static_cast<double>(kDesktopAccelerometerRange)));
}

}  // namespace

SyntheticDancer::SyntheticDancer(SyntheticDancerSettings settings) : settings_(settings) {}

AccelerometerReading SyntheticDancer::Sample(int64_t index) const {
  const double rate = settings_.sampleRateHz > 0 ? settings_.sampleRateHz : 1;
  const double t = static_cast<double>(index) / rate;
  const double beats = t * settings_.tempoBpm / 60.0;
  const double phase = 2 * std::numbers::pi * beats;
  const double intoBeat = beats - std::floor(beats);
  const double hit = std::exp(-intoBeat * 12.0);  // sharp at the beat, gone by its middle
  const auto moveIndex = static_cast<int64_t>(std::floor(beats / kBeatsPerMove));
  const Move& move = kMoves[static_cast<size_t>(((moveIndex % 4) + 4) % 4)];
  // Held upright in the right hand: gravity along -y, tilting with the sway.
  const double sway = settings_.intensity;
  const double gravity[3] = {0.15 * sway * std::sin(phase / 4), -0.97, 0.2 * sway * std::cos(phase / 4)};
  const double offsets[3] = {0.0, 0.9, 1.7};
  double out[3];
  for (int axis = 0; axis < 3; ++axis) {
    double motion = move.swing[axis] * std::sin(phase + offsets[axis]) +
                    move.harmonic[axis] * std::sin(2 * phase + 2 * offsets[axis]) +
                    move.hit[axis] * hit * (axis == 1 ? 1.0 : -1.0);
    out[axis] = gravity[axis] + settings_.intensity * motion + kNoise * Noise(settings_.seed, index, axis);
  }
  return {Clamp(out[0]), Clamp(out[1]), Clamp(out[2])};
}

std::vector<AccelerometerReading> SyntheticDancer::FrameReadings() {
  std::vector<AccelerometerReading> readings;
  const double rate = settings_.sampleRateHz;
  if (!(rate > 0)) return readings;
  const double end = Time::realtimeSinceStartup();
  const double start = end - std::min(Time::unscaledDeltaTime(), kLongestFrameSeconds);
  // Samples k with start < k / rate <= end.
  const auto first = static_cast<int64_t>(std::floor(start * rate + kEdgeSlack)) + 1;
  const auto last = static_cast<int64_t>(std::floor(end * rate + kEdgeSlack));
  if (last < first) return readings;
  readings.reserve(static_cast<size_t>(last - first + 1));
  for (int64_t k = first; k <= last; ++k) readings.push_back(Sample(k));
  return readings;
}

}  // namespace kx::platform
