/*
 * Checks the toolkit against a fake plug-in, then how the shared instance binds and keeps its
 * device id. Ordinary calls go straight to the plug-in, whereas preparing country and time has two
 * sides: blocking plug-in work on a background thread and a routine stepped by the engine that
 * waits for it. The routine ends when the ready flag is set or after thirty seconds, but the
 * thread can still set the flag later. Tests release the thread through a promise in the fake and
 * move the routine by stepping the driver.
 */
#include "online/mobile_toolkit/crvmobile_toolkit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>

#include "platform/engine/engine.h"
#include "platform/engine/headless_driver.h"
#include "platform/log/log.h"
#include "platform/storage/app_folders.h"
#include "testing/temp_dir.h"

namespace kx {
namespace {

// Answers each call with a new value; its preparation blocks until released.
class FakePlugin : public IMobileToolkitPlugin {
 public:
  std::string DeviceUniqueId() override { return "id-" + std::to_string(++idCalls); }
  std::string UserAgent() override { return "agent"; }
  std::string NetworkCountry() override { return "FR"; }
  double NetworkTime() override { return 12.5; }
  // One token serves all environments; the environment is merely recorded, so tests can see what
  // the toolkit passed on. An empty optional means none was given.
  std::string GetAccessToken(std::optional<uint8_t> environment) override {
    lastEnvironment = environment;
    return token;
  }
  bool SaveAccessToken(std::optional<uint8_t> environment, const std::string& value) override {
    lastEnvironment = environment;
    token = value;
    return true;
  }
  void DeleteAccessToken(std::optional<uint8_t> environment) override {
    lastEnvironment = environment;
    token.clear();
  }
  // Throws only after being released, so the failure arises on the background thread and not in
  // the code that started the preparation.
  void InitNetworkCountryAndTime() override {
    released.wait();
    if (failPreparation) throw std::runtime_error("no telephony service");
  }

  int idCalls = 0;
  std::string token;
  std::optional<uint8_t> lastEnvironment;
  // Must be declared before the future, which is initialised from it. It can be fulfilled once; a
  // second set_value would throw.
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  bool failPreparation = false;
};

class Host : public Component {};

// Real-time wait for the background thread (not a timing assertion: generous).
bool WaitForReady(const CrvmobileToolkit& toolkit) {
  // Up to 10000 sleeps of a millisecond, so at least ten seconds. No frames are stepped meanwhile,
  // so the flag can come from the background thread alone.
  for (int i = 0; i < 10000 && !toolkit.IsNetworkCountryAndTimeReady(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return toolkit.IsNetworkCountryAndTimeReady();
}

class CrvmobileToolkitTest : public ::testing::Test {
 protected:
  RoutineHandle StartPreparation() {
    Host* host = engine_.CreateElement("host")->AddComponent<Host>();
    return host->StartRoutine(toolkit_.PrepareNetworkCountryAndTime());
  }

  // Members are initialised in this order: the toolkit needs the plug-in and the driver needs the
  // engine. The test keeps its own pointer to steer the fake that the toolkit uses.
  std::shared_ptr<FakePlugin> plugin_ = std::make_shared<FakePlugin>();
  CrvmobileToolkit toolkit_{plugin_};
  Engine engine_;
  HeadlessDriver driver_{engine_};
};

TEST_F(CrvmobileToolkitTest, EveryCallGoesToThePlugInWithItsEnvironment) {
  EXPECT_EQ(toolkit_.DeviceUniqueId(), "id-1");
  EXPECT_EQ(toolkit_.DeviceUniqueId(), "id-2");  // no copy kept
  EXPECT_EQ(toolkit_.UserAgent(), "agent");
  EXPECT_EQ(toolkit_.NetworkCountry(), "FR");
  EXPECT_EQ(toolkit_.NetworkTime(), 12.5);

  EXPECT_TRUE(toolkit_.SaveAccessToken(3, "t"));
  EXPECT_EQ(plugin_->lastEnvironment, uint8_t{3});
  // The 3 used for saving is not remembered: a call without an environment reaches the plug-in
  // without one.
  EXPECT_EQ(toolkit_.GetAccessToken(), "t");
  EXPECT_EQ(plugin_->lastEnvironment, std::nullopt);
  toolkit_.DeleteAccessToken(1);
  EXPECT_EQ(plugin_->lastEnvironment, uint8_t{1});
  EXPECT_EQ(toolkit_.GetAccessToken(1), "");
  EXPECT_STREQ(CrvmobileToolkit::Version, "1.1.0");
}

TEST_F(CrvmobileToolkitTest, PreparationGivesUpAfterThirtySecondsWhenThePlugInNeverFinishes) {
  RoutineHandle routine = StartPreparation();
  EXPECT_FALSE(toolkit_.IsNetworkCountryAndTimeReady());
  // Still inside the limit at 29 seconds; the two more below make 31 and pass it.
  driver_.StepSeconds(29.0);
  EXPECT_TRUE(routine.running());
  driver_.StepSeconds(2.0);
  EXPECT_FALSE(routine.running());
  EXPECT_FALSE(toolkit_.IsNetworkCountryAndTimeReady());

  // The plug-in finishing late still marks the country and time ready.
  plugin_->release.set_value();
  EXPECT_TRUE(WaitForReady(toolkit_));
}

TEST_F(CrvmobileToolkitTest, PreparationEndsAtTheFirstStepAfterThePlugInIsDone) {
  RoutineHandle routine = StartPreparation();
  driver_.StepSeconds(5.0);
  EXPECT_TRUE(routine.running());
  plugin_->release.set_value();
  ASSERT_TRUE(WaitForReady(toolkit_));
  // The routine notices the flag only when stepped, and just over a second is enough for that.
  driver_.StepSeconds(1.1);
  EXPECT_FALSE(routine.running());
}

TEST_F(CrvmobileToolkitTest, PlugInFailureDuringPreparationIsLoggedAndStillEndsIt) {
  plugin_->failPreparation = true;
  log::LogCapture capture;
  RoutineHandle routine = StartPreparation();
  plugin_->release.set_value();
  // Waiting for the flag before reading the log relies on the error being logged before the flag
  // is set.
  ASSERT_TRUE(WaitForReady(toolkit_));
  EXPECT_TRUE(
      capture.Has(log::Level::Error, "[CrvmobileToolkit] PrepareNetworkCountryAndTime - no telephony service"));
  driver_.StepSeconds(1.1);
  EXPECT_FALSE(routine.running());
}

TEST(CrvmobileToolkitInstanceTest, FailedBindingKeepsNoBridgeAndTheNextUseRetries) {
  int attempts = 0;
  CrvmobileToolkit::SetPluginFactory([&attempts]() -> std::shared_ptr<IMobileToolkitPlugin> {
    // The first call throws and the second binds. Later calls reuse that instance, so the count
    // stays at 2.
    if (++attempts == 1) throw std::runtime_error("no activity yet");
    return std::make_shared<FakePlugin>();
  });
  EXPECT_THROW(CrvmobileToolkit::instance(), std::runtime_error);
  CrvmobileToolkit& bridge = CrvmobileToolkit::instance();
  EXPECT_EQ(&CrvmobileToolkit::instance(), &bridge);
  EXPECT_EQ(bridge.UserAgent(), "agent");
  EXPECT_EQ(attempts, 2);
  // The factory refers to the local counter, so it must be removed before the test returns.
  CrvmobileToolkit::SetPluginFactory(nullptr);
}

TEST(CrvmobileToolkitInstanceTest, DesktopBridgeKeepsItsDeviceIdAcrossRuns) {
  kx::testing::TempDir dir;
  platform::AppFolders::SetPersistentDataPath(dir.path());
  // Drops any instance bound earlier, so the next use binds with the temporary folder already in
  // place.
  CrvmobileToolkit::ResetInstance();
  std::string id = CrvmobileToolkit::instance().DeviceUniqueId();
  CrvmobileToolkit::ResetInstance();  // as at the next start
  // The bridge is a new object, so an equal id must have come from storage.
  EXPECT_EQ(CrvmobileToolkit::instance().DeviceUniqueId(), id);
  CrvmobileToolkit::ResetInstance();
  platform::AppFolders::Reset();
}

}  // namespace
}  // namespace kx
