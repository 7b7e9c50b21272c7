// Each phone facility through its interface, against the Java stand-ins:
// what the Java side was asked, in order, and what a Java exception or a
// missing plug-in class makes of the answer.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "jvm_fixture.h"
#include "online/mobile_toolkit/crvmobile_toolkit.h"
#include "platform/haptics/vibration.h"
#include "platform/locale/locale_info.h"
#include "platform/locale/time_zone.h"
#include "platform/storage/app_folders.h"
#include "platform/android/android_accelerometer.h"
#include "platform/android/android_accelerometer_caps.h"
#include "platform/android/android_activity.h"
#include "platform/android/android_discovery_agent_plugin.h"
#include "platform/android/android_locale_info.h"
#include "platform/android/android_mobile_toolkit.h"
#include "platform/android/android_platform.h"
#include "platform/android/android_sdk_bridge.h"
#include "platform/android/android_touch_keyboard.h"
#include "platform/android/android_vibration.h"
#include "platform/android/java_calls.h"
#include "platform/android/android_video_player.h"

namespace kx::testing {
namespace {

using namespace platform::android;
using namespace std::chrono_literals;

class PluginsTest : public JvmTest {};

TEST_F(PluginsTest, AccelerometerRangeComesFromThePlugInWithTheActivity) {
  AndroidAccelerometerCapsBridge bridge;
  EXPECT_FLOAT_EQ(platform::QueryAccelerometerMaxRange(&bridge), 39.2266f);
  // The order matters here: the object is constructed, gets the activity as its context, and is
  // then asked for the range.
  EXPECT_EQ(Calls(), "AccelerometerCaps.<init>\nsetContext:Activity\ngetAccelerometerMaxRange");
}

TEST_F(PluginsTest, AccelerometerRangeIsZeroWhenAnythingOnTheWayFails) {
  AndroidAccelerometerCapsBridge bridge;
  // The three failures sit at different steps: the query itself, the constructor before it, and
  // the activity that the plug-in needs as its context. Each has to end as 0 rather than as an
  // exception or a leftover value. The missing player class does not leak into the next test,
  // because SetUp restores the default.
  FailIn("getAccelerometerMaxRange");
  EXPECT_EQ(platform::QueryAccelerometerMaxRange(&bridge), 0.0f);
  FailIn("AccelerometerCaps.<init>");
  EXPECT_EQ(platform::QueryAccelerometerMaxRange(&bridge), 0.0f);
  SetPlayerClass("com.corvana.kinexa.phone.Missing");
  EXPECT_EQ(platform::QueryAccelerometerMaxRange(&bridge), 0.0f);
}

TEST_F(PluginsTest, LocaleCodesComeFromTheLocalePlugIn) {
  AndroidLocaleInfo locale;
  // The language carries a script subtag, so the test also shows that "zh-Hant" comes through
  // whole and is not cut at the hyphen.
  SetLocale("zh-Hant", "TW");
  EXPECT_EQ(locale.getLanguage(), "zh-Hant");
  EXPECT_EQ(locale.getCountry(), "TW");
  FailIn("getCountry");
  EXPECT_EQ(locale.getCountry(), "");
  // The language still answers after the country failed, so the exception neither stayed pending
  // in the VM nor spoiled the other query.
  EXPECT_EQ(locale.getLanguage(), "zh-Hant");
}

// The zone is asked each time: the player may travel while the app runs.
TEST_F(PluginsTest, TheTimeZoneIsTheVmsDefaultZone) {
  // Changes the VM's default zone through java.util.TimeZone. Java answers an unknown id with GMT,
  // so a mistyped zone shows up as a mismatch in the expectations below.
  auto setZone = [](const char* id) {
    ScopedJniEnv env;
    // The frame owns the id string and the zone object, and both local references go when the
    // lambda returns.
    LocalFrame frame(env.get(), 4);
    GlobalRef cls = FindAppClass(env.get(), "java.util.TimeZone");
    jvalue args[1];
    args[0].l = NewJavaString(env.get(), id);
    jobject zone = CallStaticObject(env.get(), static_cast<jclass>(cls.get()),
                                    {"getTimeZone", "(Ljava/lang/String;)Ljava/util/TimeZone;"}, args);
    // The slot is reused for the second call; the string it held before stays referenced by the
    // frame.
    args[0].l = zone;
    ASSERT_TRUE(CallStaticVoid(env.get(), static_cast<jclass>(cls.get()), {"setDefault", "(Ljava/util/TimeZone;)V"},
                               args));
  };
  platform::SetTimeZoneProvider(&AndroidTimeZoneId);
  setZone("Asia/Tokyo");
  EXPECT_EQ(platform::DefaultTimeZoneId(), "Asia/Tokyo");
  setZone("America/Sao_Paulo");
  EXPECT_EQ(platform::DefaultTimeZoneId(), "America/Sao_Paulo");
  // The provider is process-wide, so it is taken out again before other tests run.
  platform::SetTimeZoneProvider(nullptr);
}

TEST_F(PluginsTest, DiscoveryPlugInSearchesOnItsThreadAndReportsItsConsoles) {
  InstallDiscoveryAgentPluginHost();
  DiscoveryAgentPluginHost host = GetDiscoveryAgentPluginHost();
  // The host is a set of hooks: a factory for plug-ins and the current activity, which the caller
  // passes on to the plug-in itself.
  ASSERT_TRUE(host.create);
  ASSERT_NE(host.currentActivity, nullptr);
  std::unique_ptr<IDiscoveryAgentPlugin> plugin = host.create();
  ASSERT_NE(plugin, nullptr);
  plugin->setContext(host.currentActivity);
  plugin->discover({"KXPE22001", "KXPE22002"});
  // The search runs on another thread, so the test polls with update every 5 ms. After 10 seconds
  // the loop gives up, and the assertion below reports the failure instead of the test hanging.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!plugin->isCompleted() && std::chrono::steady_clock::now() < deadline) {
    plugin->update();
    std::this_thread::sleep_for(5ms);
  }
  ASSERT_TRUE(plugin->isCompleted());
  ASSERT_EQ(plugin->getDiscoveredConsoleCount(), 2);
  auto first = plugin->getDiscoveredConsole(0);
  auto second = plugin->getDiscoveredConsole(1);
  // An index below the count has to give an object; this is asserted because the lines below
  // dereference both.
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->ip, "192.168.1.20");
  EXPECT_EQ(first->titleId, "KXPE22001");
  EXPECT_EQ(second->name, "\xE5\xB1\x85\xE9\x96\x93 \xF0\x9F\x95\xBA");
  EXPECT_FALSE(plugin->getDiscoveredConsole(2)) << "the plug-in has no object there";
  // rfind with position 0 can match at the start alone, so this is a "begins with" check. The rest
  // of the log is left open because the number of update lines depends on how long the search
  // took.
  EXPECT_EQ(Calls().rfind("DiscoveryAgent.<init>\nsetContext:Activity\ndiscover:KXPE22001,KXPE22002\nupdate", 0), 0u)
      << Calls();

  FailIn("getDiscoveredConsole");
  EXPECT_FALSE(plugin->getDiscoveredConsole(0));
  // A constructor that throws gives a null plug-in, so callers of create have to check the
  // pointer.
  FailIn("DiscoveryAgent.<init>");
  EXPECT_EQ(host.create(), nullptr);
}

TEST_F(PluginsTest, MobileToolkitHandsOverTheActivityAndAnswersEachCall) {
  AndroidMobileToolkit toolkit;
  EXPECT_EQ(toolkit.DeviceUniqueId(), "device-\xC3\xA9\xE6\xBC\xA2") << "empty when _ctx was not set";
  EXPECT_EQ(toolkit.UserAgent(), "KinexaController/1.0");
  EXPECT_EQ(toolkit.NetworkCountry(), "FR");
  EXPECT_DOUBLE_EQ(toolkit.NetworkTime(), 1766620800.5);

  EXPECT_EQ(toolkit.GetAccessToken(std::nullopt), "");
  // The token without a number and the one under 2 are separate entries: saving "prod" under 2
  // leaves the first one unchanged, as the two reads below show.
  EXPECT_TRUE(toolkit.SaveAccessToken(std::nullopt, "t\xF0\x9F\x8E\xB5"));
  EXPECT_TRUE(toolkit.SaveAccessToken(uint8_t{2}, "prod"));
  EXPECT_EQ(toolkit.GetAccessToken(std::nullopt), "t\xF0\x9F\x8E\xB5");
  EXPECT_EQ(toolkit.GetAccessToken(uint8_t{2}), "prod");
  toolkit.DeleteAccessToken(uint8_t{2});
  toolkit.DeleteAccessToken(uint8_t{2});  // none stored: no effect
  EXPECT_EQ(toolkit.GetAccessToken(uint8_t{2}), "");

  FailIn("corvanaDeviceUniqueId");
  EXPECT_EQ(toolkit.DeviceUniqueId(), "");
}

TEST_F(PluginsTest, MobileToolkitPreparesCountryAndTimeFromANativeThread) {
  AndroidMobileToolkit toolkit;
  // The call comes from a plain std::thread that Java did not start, so the toolkit has to get
  // that thread attached for its Java call. The join comes before Calls is read, so the call has
  // returned by then.
  std::thread worker([&] { toolkit.InitNetworkCountryAndTime(); });
  worker.join();
  EXPECT_NE(Calls().find("network_countryAndTime_init:kx-native\ncountryAndTimeReady"), std::string::npos) << Calls();
}

TEST_F(PluginsTest, MobileToolkitIsNotMadeWithoutAnActivity) {
  SetPlayerClass("com.corvana.kinexa.phone.Missing");
  // Unlike the failures of single calls, which give empty answers, a missing activity stops the
  // construction itself with an exception.
  EXPECT_THROW(AndroidMobileToolkit{}, std::runtime_error);
}

TEST_F(PluginsTest, VibrationAndTheSdkBridgeGoThroughTheActivity) {
  AndroidVibration vibration;
  vibration.Vibrate(40);
  // The result tells the two outcomes apart: 1 when the Java call went through, and -1 when it
  // threw, as at the end of this test.
  EXPECT_EQ(InjectActivityIntoSdkBridge(), 1);
  EXPECT_EQ(Calls(), "getSystemService:vibrator\nvibrate:40\ninjectActivityJava:Activity");
  FailIn("vibrate");
  vibration.Vibrate(40);  // logged, skipped
  FailIn("injectActivityJava");
  EXPECT_EQ(InjectActivityIntoSdkBridge(), -1);
}

// What the app reaches through its usual entry points once the library is
// loaded on the phone.
TEST_F(PluginsTest, InstallingThePlatformPutsThePhonesFacilitiesInPlace) {
  // Installs into process-wide slots, so everything below is reached through the shared entry
  // points and not through objects made here.
  InstallAndroidPlatform(platform::android::GetJavaVm(), Env());
  SetLocale("pt", "BR");
  EXPECT_EQ(platform::GetLocaleInfo()->getLanguage(), "pt");
  EXPECT_EQ(platform::GetLocaleInfo()->getCountry(), "BR");
  platform::Vibration::Vibrate(25);
  EXPECT_EQ(CrvmobileToolkit::instance().NetworkCountry(), "FR");
  EXPECT_FLOAT_EQ(AndroidAccelerometerMaxRange(), 39.2266f);
  EXPECT_NE(Calls().find("vibrate:25"), std::string::npos) << Calls();
  EXPECT_NE(dynamic_cast<AndroidTouchKeyboard*>(ui::TouchKeyboard::Current()), nullptr);
  EXPECT_NE(dynamic_cast<AndroidAccelerometer*>(platform::GetAccelerometer().get()), nullptr);
  ASSERT_TRUE(video::VideoPlayerFactorySlot::Current());
  // The slot holds a factory: the first pair of parentheses fetches it, the second makes a player,
  // which is gone again at the end of the statement.
  EXPECT_NE(dynamic_cast<AndroidVideoPlayer*>(video::VideoPlayerFactorySlot::Current()().get()), nullptr);

  // The slots outlive this test, so each one is emptied or reset; otherwise later tests in the
  // process would find the Android versions still in place.
  ui::TouchKeyboard::Install(nullptr);
  platform::SetAccelerometer(nullptr);
  video::VideoPlayerFactorySlot::Install(nullptr);
  platform::AppFolders::Reset();
  platform::SetTimeZoneProvider(nullptr);
  platform::SetLocaleInfo(nullptr);
  platform::Vibration::Install(nullptr);
  CrvmobileToolkit::SetPluginFactory(nullptr);
  SetDiscoveryAgentPluginHost({});
}

}  // namespace
}  // namespace kx::testing
