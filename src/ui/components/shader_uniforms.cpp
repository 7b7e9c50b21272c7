/*
 * Derives both vectors from the time alone, keeping no state between frames, and publishes them in
 * Update.
 */
#include "ui/components/shader_uniforms.h"

#include <cmath>

#include "platform/engine/time.h"

namespace kx {
namespace {

double Frac(double v) { return v - std::floor(v); }

}  // namespace

ui::Vector4 ShaderUniforms::Pulse(double t) {
  // Each beat starts at 1 and decays until its fraction wraps: x restarts every 0.125 s, having
  // fallen to about 0.22.
  return {static_cast<float>(std::exp(-1.5 * Frac(8 * t))), static_cast<float>(std::exp(-2.4 * Frac(3 * t))),
          static_cast<float>(std::exp(-1.2 * Frac(4.6 * t))), 0};
}

ui::Vector4 ShaderUniforms::Rand(double t) {
  // The whole step number holds the phases still: t = 0.30 gives k = 2, which lasts until 0.375.
  const double k = std::floor(8 * t);
  return {static_cast<float>(6.28 * Frac(3.74684 * k)), static_cast<float>(6.28 * Frac(3.14792 * k)),
          static_cast<float>(6.28 * Frac(3.94512 * k)), 0};
}

void ShaderUniforms::Update() {
  const double t = Time::time();
  ui::ShaderGlobals::SetVector(kPulseName, Pulse(t));
  ui::ShaderGlobals::SetVector(kRandName, Rand(t));
}

}  // namespace kx
