// Short vibrations of the phone. The app calls Vibration::Vibrate(ms); the
// host installs what that does: the phone's vibrator on Android, a border
// flash and a log line in the desktop window (PulseVibration), a record for
// tests (RecordingVibration). Without an installed one, nothing happens.
// Whether a vibration is wanted at all (the player's setting) is the
// caller's decision, not this layer's.
//
// Threading: frame thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/engine/event.h"

namespace kx::platform {

class IVibration {
 public:
  virtual ~IVibration() = default;
  virtual void Vibrate(int milliseconds) = 0;
};

class Vibration {
 public:
  // Durations below 1 ms are ignored.
  static void Vibrate(int milliseconds);
  // `vibration` stays owned by the caller and must outlive its installation
  // (Install(nullptr) removes it).
  static void Install(IVibration* vibration);
  static IVibration* Current();
};

class RecordingVibration final : public IVibration {
 public:
  struct Call {
    int milliseconds = 0;
    int64_t frame = 0;  // Time::frameCount() of the call
  };
  void Vibrate(int milliseconds) override;
  const std::vector<Call>& calls() const { return calls_; }
  void Clear() { calls_.clear(); }

 private:
  std::vector<Call> calls_;
};

// Logs "[Vibration] Vibrate - <ms> ms" and raises OnPulse, which the desktop
// window draws as a flash of its border.
class PulseVibration final : public IVibration {
 public:
  void Vibrate(int milliseconds) override;
  Event<int> OnPulse;
};

}  // namespace kx::platform
