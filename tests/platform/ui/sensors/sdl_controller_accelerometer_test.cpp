#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include "platform/engine/engine.h"
#include "platform/engine/headless_driver.h"
#include "platform/log/log.h"
#include "platform/ui/sensors/sdl_controller_accelerometer.h"

namespace kx::platform {
namespace {

// Test machines have no game controller: the source must simply be quiet.
TEST(SdlControllerAccelerometer, WithoutControllerGivesNoReadings) {
  Engine engine;
  HeadlessDriver driver(engine);
  log::LogCapture capture;
  SdlControllerAccelerometer accelerometer;
  if (accelerometer.hasController()) GTEST_SKIP() << "a controller with a motion sensor is attached";
  EXPECT_EQ(capture.Count("no game controller with an accelerometer"), 1u);
  for (int i = 0; i < 3; ++i) {
    driver.StepSeconds(1.1);
    EXPECT_TRUE(accelerometer.FrameReadings().empty());
  }
  // Said once, however often it looks again.
  EXPECT_EQ(capture.Count("no game controller with an accelerometer"), 1u);
  EXPECT_EQ(accelerometer.MaximumRange(), kDesktopAccelerometerRange);

  // Sensor updates of a controller it does not use are not readings.
  SDL_Event e{};
  e.type = SDL_CONTROLLERSENSORUPDATE;
  e.csensor.which = 12345;
  e.csensor.sensor = SDL_SENSOR_ACCEL;
  e.csensor.data[1] = SDL_STANDARD_GRAVITY;
  EXPECT_TRUE(accelerometer.HandleEvent(e));
  driver.Step();
  EXPECT_TRUE(accelerometer.FrameReadings().empty());
  SDL_Event other{};
  other.type = SDL_KEYDOWN;
  EXPECT_FALSE(accelerometer.HandleEvent(other));
}

}  // namespace
}  // namespace kx::platform
