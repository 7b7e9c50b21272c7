// The motion sensor of a game controller (one that has an accelerometer,
// such as the handheld pads of current consoles) as the phone's
// accelerometer, through SDL's game-controller sensor API: a desktop way to
// dance with a real motion device.
//
// The first attached controller with an accelerometer is used; one plugged
// in later is picked up (the host passes SDL's controller events to
// HandleEvent, or FrameReadings looks again about once a second). With none
// attached there are simply no readings, and one information line says so.
//
// SDL reports metres per second squared on the controller's axes (x right,
// y up, z towards the player); readings are those values in standard
// gravity. Every sensor update the host's event pump delivered during the
// frame is one reading; without events (no host pump) the controller's
// latest value is read once per frame.
//
// Threading: frame thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/sensors/accelerometer.h"

union SDL_Event;
struct _SDL_GameController;

namespace kx::platform {

class SdlControllerAccelerometer final : public IAccelerometer {
 public:
  SdlControllerAccelerometer();
  ~SdlControllerAccelerometer() override;
  SdlControllerAccelerometer(const SdlControllerAccelerometer&) = delete;
  SdlControllerAccelerometer& operator=(const SdlControllerAccelerometer&) = delete;

  std::vector<AccelerometerReading> FrameReadings() override;
  float MaximumRange() override { return kDesktopAccelerometerRange; }

  // Controller attached or removed, sensor updates. True when it was one of
  // these.
  bool HandleEvent(const SDL_Event& event);

  bool hasController() const { return controller_ != nullptr; }
  const std::string& controllerName() const { return name_; }

 private:
  void FindController();
  void CloseController();

  bool initialized_ = false;
  _SDL_GameController* controller_ = nullptr;
  int32_t instanceId_ = -1;
  std::string name_;
  bool toldNone_ = false;
  bool eventsSeen_ = false;
  double lastSearch_ = -10;
  int64_t frame_ = -1;
  std::vector<AccelerometerReading> pending_;
  std::vector<AccelerometerReading> frameReadings_;
};

}  // namespace kx::platform
