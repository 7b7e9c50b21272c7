/*
 * Passes vibration requests to the one installed IVibration, kept as a global pointer that is not
 * owned here. The two implementations record each call with its frame number, or log it and raise
 * an event.
 */
#include "platform/haptics/vibration.h"

#include <string>

#include "platform/engine/time.h"
#include "platform/log/log.h"

namespace kx::platform {
namespace {
IVibration* g_vibration = nullptr;
}

void Vibration::Vibrate(int milliseconds) {
  if (milliseconds < 1 || !g_vibration) return;
  g_vibration->Vibrate(milliseconds);
}

void Vibration::Install(IVibration* vibration) { g_vibration = vibration; }
IVibration* Vibration::Current() { return g_vibration; }

void RecordingVibration::Vibrate(int milliseconds) { calls_.push_back({milliseconds, Time::frameCount()}); }

void PulseVibration::Vibrate(int milliseconds) {
  log::Info("[Vibration] Vibrate - " + std::to_string(milliseconds) + " ms");
  OnPulse.Raise(milliseconds);
}

}  // namespace kx::platform
