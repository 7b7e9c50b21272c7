/*
 * Checks that the static Vibrate call reaches whichever implementation is installed, one that
 * records pulses and one that logs and raises them. The tests install local objects by address, so
 * each installs nullptr again before its object goes out of scope.
 */
#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "platform/engine/headless_driver.h"
#include "platform/haptics/vibration.h"
#include "platform/log/log.h"

namespace kx::platform {
namespace {

TEST(Vibration, RecordsEveryCallWithItsFrame) {
  Engine engine;
  HeadlessDriver driver(engine);
  RecordingVibration recorder;
  Vibration::Install(&recorder);
  driver.Step();
  Vibration::Vibrate(40);
  driver.Step();
  Vibration::Vibrate(0);   // nothing to feel
  Vibration::Vibrate(-5);
  Vibration::Vibrate(250);
  Vibration::Install(nullptr);
  Vibration::Vibrate(10);  // nobody installed: nothing, no crash

  // Of the five calls two remain: 0 and -5 are dropped, and 10 came after the recorder was
  // removed.
  ASSERT_EQ(recorder.calls().size(), 2u);
  EXPECT_EQ(recorder.calls()[0].milliseconds, 40);
  // One step ran before the first pulse, hence frame 1.
  EXPECT_EQ(recorder.calls()[0].frame, 1);
  EXPECT_EQ(recorder.calls()[1].milliseconds, 250);
  EXPECT_EQ(recorder.calls()[1].frame, 2);
}

TEST(Vibration, DesktopPulseLogsAndRaises) {
  log::LogCapture capture;
  PulseVibration pulse;
  int felt = 0;
  Subscription s = pulse.OnPulse.Subscribe([&](int ms) { felt = ms; });
  Vibration::Install(&pulse);
  Vibration::Vibrate(80);
  Vibration::Install(nullptr);
  EXPECT_EQ(felt, 80);
  EXPECT_TRUE(capture.Has(log::Level::Info, "[Vibration] Vibrate - 80 ms"));
}

}  // namespace
}  // namespace kx::platform
