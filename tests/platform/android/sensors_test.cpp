// The accelerometer from the sensor service's stand-in: readings delivered
// on the service's own thread arrive in the next frame's list, converted to
// the app's unit and sign; the listener is unregistered when the source
// goes and while the app is in the background; a phone without the sensor or without the listener class leaves a
// source that simply has no readings.
#include "platform/android/android_accelerometer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "jvm_fixture.h"
#include "network/motion/accelerometer_handler.h"
#include "platform/android/android_activity.h"
#include "platform/android/java_calls.h"
#include "platform/build_settings.h"
#include "platform/engine/engine.h"
#include "platform/engine/headless_driver.h"
#include "platform/log/log.h"
#include "platform/sensors/accelerometer.h"

namespace kx::testing {
namespace {

using namespace platform::android;
using platform::AccelerometerReading;

class SensorsTest : public JvmTest {
 protected:
  // Each reading in m/s^2 on the service's axes, from the "sensor" thread.
  static void Deliver(const std::vector<float>& values) {
    ScopedJniEnv env;
    LocalFrame frame(env.get(), 4);
    GlobalRef manager = FindAppClass(env.get(), "android.hardware.SensorManager");
    jfloatArray array = env->NewFloatArray(static_cast<jsize>(values.size()));
    env->SetFloatArrayRegion(array, 0, static_cast<jsize>(values.size()), values.data());
    jvalue args[1];
    args[0].l = array;
    ASSERT_TRUE(CallStaticVoid(env.get(), static_cast<jclass>(manager.get()), {"deliver", "([F)V"}, args));
  }

  static void SetHasAccelerometer(bool has) {
    ScopedJniEnv env;
    GlobalRef manager = FindAppClass(env.get(), "android.hardware.SensorManager");
    jfieldID field = env->GetStaticFieldID(static_cast<jclass>(manager.get()), "hasAccelerometer", "Z");
    env->SetStaticBooleanField(static_cast<jclass>(manager.get()), field, has ? JNI_TRUE : JNI_FALSE);
  }

  Engine engine;
  HeadlessDriver driver{engine};
  log::LogCapture logs;
};

TEST_F(SensorsTest, ReadingsFromTheServiceThreadMakeTheNextFramesList) {
  AndroidAccelerometer accelerometer;
  ASSERT_TRUE(accelerometer.started());
  EXPECT_EQ(Calls(), "getSystemService:sensor\n"
                     "getDefaultSensor:1\n"
                     "registerListener:" +
                         std::to_string(1000000 / build::KX_ACCEL_SAMPLE_RATE_HZ));
  driver.Step();
  EXPECT_TRUE(accelerometer.FrameReadings().empty());
  // Upright, then lying face up, then a shake to the right.
  Deliver({0, 9.80665f, 0, 0, 0, 9.80665f, 19.6133f, 0, -4.903325f});
  driver.Step();
  const std::vector<AccelerometerReading> frame = accelerometer.FrameReadings();
  ASSERT_EQ(frame.size(), 3u);
  const float expected[3][3] = {{0, -1, 0}, {0, 0, -1}, {-2, 0, 0.5f}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(frame[i].x, expected[i][0]) << i;
    EXPECT_FLOAT_EQ(frame[i].y, expected[i][1]) << i;
    EXPECT_FLOAT_EQ(frame[i].z, expected[i][2]) << i;
  }
  EXPECT_EQ(accelerometer.FrameReadings().size(), 3u) << "the same frame asks again";
  driver.Step();
  EXPECT_TRUE(accelerometer.FrameReadings().empty()) << "a reading belongs to one frame";
  EXPECT_FLOAT_EQ(accelerometer.MaximumRange(), 39.2266f);
}

TEST_F(SensorsTest, AStalledFrameThreadKeepsOnlyTheNewestReadings) {
  AndroidAccelerometer accelerometer;
  std::vector<float> values;
  for (size_t i = 0; i < AndroidAccelerometer::kMaxQueued + 50; ++i) {
    values.insert(values.end(), {static_cast<float>(i), 0, 0});
  }
  Deliver(values);
  driver.Step();
  const auto frame = accelerometer.FrameReadings();
  ASSERT_EQ(frame.size(), AndroidAccelerometer::kMaxQueued);
  EXPECT_FLOAT_EQ(frame.front().x, -50 / 9.80665f);
}

TEST_F(SensorsTest, AGoneSourceIsUnregisteredAndLateReadingsFindNothing) {
  {
    AndroidAccelerometer accelerometer;
  }
  EXPECT_NE(Calls().find("unregisterListener"), std::string::npos);
  Deliver({1, 2, 3});  // no listener left; nothing may crash
  AndroidAccelerometer next;
  driver.Step();
  EXPECT_TRUE(next.FrameReadings().empty()) << "readings of the old source do not leak into the new one";
}

// The app hears of the background through the engine, as the motion
// handler of the session forwards it.
TEST_F(SensorsTest, TheSensorIsOffInTheBackgroundAndOldReadingsAreDropped) {
  auto accelerometer = std::make_shared<AndroidAccelerometer>();
  platform::SetAccelerometer(accelerometer);
  engine.CreateElement("Session")->AddComponent<AccelerometerHandler>();
  driver.Step();
  ASSERT_TRUE(accelerometer->started());

  Deliver({0, 9.80665f, 0});  // queued, but no frame took it before the pause
  size_t seen = Calls().size();
  engine.SetPaused(true);
  EXPECT_EQ(Calls().substr(seen), "\nunregisterListener");
  EXPECT_FALSE(accelerometer->started());
  Deliver({1, 2, 3});  // nobody is registered: nothing arrives, nothing crashes
  driver.Step();
  EXPECT_TRUE(accelerometer->FrameReadings().empty());

  seen = Calls().size();
  engine.SetPaused(false);
  EXPECT_EQ(Calls().substr(seen), "\ngetSystemService:sensor\ngetDefaultSensor:1\nregisterListener:" +
                                      std::to_string(1000000 / build::KX_ACCEL_SAMPLE_RATE_HZ));
  EXPECT_TRUE(accelerometer->started());
  driver.Step();
  EXPECT_TRUE(accelerometer->FrameReadings().empty()) << "a reading from before the pause is not current";
  Deliver({0, 0, 9.80665f});
  driver.Step();
  const auto frame = accelerometer->FrameReadings();
  ASSERT_EQ(frame.size(), 1u);
  EXPECT_FLOAT_EQ(frame[0].z, -1);
  platform::SetAccelerometer(nullptr);
}

TEST_F(SensorsTest, NoSensorNoListenerClassOrAThrowingServiceGiveNoReadings) {
  SetHasAccelerometer(false);
  {
    AndroidAccelerometer accelerometer;
    EXPECT_FALSE(accelerometer.started());
    driver.Step();
    EXPECT_TRUE(accelerometer.FrameReadings().empty());
  }
  SetHasAccelerometer(true);
  FailIn("registerListener");
  {
    AndroidAccelerometer accelerometer;
    EXPECT_FALSE(accelerometer.started());
    EXPECT_TRUE(logs.Contains("stand-in failure in registerListener"));
  }
  FailIn("");
  {
    AndroidAccelerometer accelerometer("com.corvana.kinexa.phone.sensors.Missing");
    EXPECT_FALSE(accelerometer.started());
    EXPECT_TRUE(logs.Contains("No class com.corvana.kinexa.phone.sensors.Missing"));
  }
  SetPlayerClass("com.corvana.kinexa.phone.Missing");
  {
    AndroidAccelerometer accelerometer;
    EXPECT_FALSE(accelerometer.started());
    EXPECT_EQ(accelerometer.MaximumRange(), 0.0f);
  }
}

}  // namespace
}  // namespace kx::testing
