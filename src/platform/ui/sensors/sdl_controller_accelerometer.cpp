/*
 * Collects accelerometer readings from one SDL game controller and hands them out frame by frame.
 * HandleEvent queues sensor updates and follows controllers being attached or removed, while
 * FrameReadings turns the queue into the current frame's list. Until a first sensor event arrives,
 * FrameReadings polls the controller instead. FindController and CloseController keep the handle,
 * instance id and name in step.
 */
#include "platform/ui/sensors/sdl_controller_accelerometer.h"

#include <SDL2/SDL.h>

#include "platform/engine/time.h"
#include "platform/log/log.h"

namespace kx::platform {
namespace {

// A frame whose pump delivered a burst keeps at most this many readings.
constexpr size_t kMaxPending = 1000;

AccelerometerReading ToReading(const float* data) {
  // A measured 9.80665 on an axis becomes 1.
  return {data[0] / SDL_STANDARD_GRAVITY, data[1] / SDL_STANDARD_GRAVITY, data[2] / SDL_STANDARD_GRAVITY};
}

}  // namespace

SdlControllerAccelerometer::SdlControllerAccelerometer() {
  // On failure initialized_ stays false, which stops later searches and the matching quit in the
  // destructor.
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_SENSOR) != 0) {
    log::Warning(std::string("[SdlControllerAccelerometer] Create - no controller support: ") + SDL_GetError());
    return;
  }
  initialized_ = true;
  FindController();
}

SdlControllerAccelerometer::~SdlControllerAccelerometer() {
  // The controller must be closed while its subsystem is still running.
  CloseController();
  if (initialized_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_SENSOR);
}

void SdlControllerAccelerometer::CloseController() {
  if (controller_) SDL_GameControllerClose(controller_);
  controller_ = nullptr;
  instanceId_ = -1;
  name_.clear();
}

void SdlControllerAccelerometer::FindController() {
  if (!initialized_ || controller_) return;
  // Set before searching, so an unsuccessful search also waits a second before FrameReadings
  // repeats it.
  lastSearch_ = Time::realtimeSinceStartup();
  const int count = SDL_NumJoysticks();
  for (int i = 0; i < count; ++i) {
    if (!SDL_IsGameController(i)) continue;
    SDL_GameController* pad = SDL_GameControllerOpen(i);
    if (!pad) continue;
    // A pad that lacks the sensor or refuses to enable it is closed again.
    if (SDL_GameControllerHasSensor(pad, SDL_SENSOR_ACCEL) &&
        SDL_GameControllerSetSensorEnabled(pad, SDL_SENSOR_ACCEL, SDL_TRUE) == 0) {
      controller_ = pad;
      instanceId_ = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
      const char* name = SDL_GameControllerName(pad);
      name_ = name ? name : "controller";
      toldNone_ = false;
      log::Info("[SdlControllerAccelerometer] FindController - using the accelerometer of " + name_);
      return;
    }
    SDL_GameControllerClose(pad);
  }
  if (!toldNone_) {
    toldNone_ = true;
    log::Info("[SdlControllerAccelerometer] FindController - no game controller with an accelerometer");
  }
}

bool SdlControllerAccelerometer::HandleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED:
      FindController();
      return true;
    case SDL_CONTROLLERDEVICEREMOVED:
      // Removal of some other pad leaves the current one alone.
      if (event.cdevice.which == instanceId_) {
        log::Info("[SdlControllerAccelerometer] HandleEvent - " + name_ + " removed");
        CloseController();
        FindController();
      }
      return true;
    case SDL_CONTROLLERSENSORUPDATE:
      if (event.csensor.which != instanceId_ || event.csensor.sensor != SDL_SENSOR_ACCEL) return true;
      // Never reset: after one event, polling stops for good, and a frame without events has no
      // readings.
      eventsSeen_ = true;
      // Once the queue is full, the newest readings are dropped.
      if (pending_.size() < kMaxPending) pending_.push_back(ToReading(event.csensor.data));
      return true;
    default:
      return false;
  }
}

std::vector<AccelerometerReading> SdlControllerAccelerometer::FrameReadings() {
  const int64_t frame = Time::frameCount();
  // Repeated calls within a frame get the same list, so several callers can read it.
  if (frame == frame_) return frameReadings_;
  frame_ = frame;
  frameReadings_.clear();
  if (!controller_ && initialized_ && Time::realtimeSinceStartup() - lastSearch_ >= 1.0) FindController();
  if (!controller_) {
    // Readings left from a removed controller must not reach the next one.
    pending_.clear();
    return frameReadings_;
  }
  if (eventsSeen_) {
    frameReadings_.swap(pending_);
    pending_.clear();
  } else {
    SDL_GameControllerUpdate();
    float data[3] = {0, 0, 0};
    if (SDL_GameControllerGetSensorData(controller_, SDL_SENSOR_ACCEL, data, 3) == 0) {
      frameReadings_.push_back(ToReading(data));
    }
  }
  return frameReadings_;
}

}  // namespace kx::platform
