// ShaderUniforms: drives the two shared inputs that layouts' effects pulse
// with: "spectrumPulse" (three decaying beats at different rates) and
// "spectrumRand" (random phases that change eight times a second).
#pragma once

#include "platform/engine/component.h"
#include "platform/ui/render/shader_globals.h"

namespace kx {

class ShaderUniforms : public Component {
 public:
  static constexpr char kPulseName[] = "spectrumPulse";
  static constexpr char kRandName[] = "spectrumRand";

  // The values at `seconds` since start.
  static ui::Vector4 Pulse(double seconds);
  static ui::Vector4 Rand(double seconds);

 protected:
  void Update() override;
};

}  // namespace kx
