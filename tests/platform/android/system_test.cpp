// The phone's system facilities through their interfaces: what the activity
// was asked to start, and what reachability the connectivity service's
// answer becomes.
#include "platform/android/android_system.h"

#include <gtest/gtest.h>

#include <string>

#include "jvm_fixture.h"
#include "platform/android/java_calls.h"
#include "platform/android/jni_support.h"
#include "platform/storage/app_folders.h"
#include "platform/android/android_app_folders.h"

namespace kx::testing {
namespace {

using namespace platform::android;
using platform::NetworkReachability;

class SystemTest : public JvmTest {
 protected:
  // The signature "(I)V" takes one int, so the value goes in the i member of the jvalue. The type
  // is kept on the Java side, and a later reachability query finds it there.
  static void SetNetworkType(int type) {
    GlobalRef recorder = FindAppClass(Env(), "kx.testing.Recorder");
    jvalue args[1];
    args[0].i = type;
    CallStaticVoid(Env(), static_cast<jclass>(recorder.get()), {"setNetworkType", "(I)V"}, args);
  }
};

// One reachability object serves the whole table, so each query has to ask the service again. An
// answer kept from the Wi-Fi case would fail at the carrier data case.
TEST_F(SystemTest, ReachabilityFollowsTheActiveNetworksType) {
  struct Case {
    int type;
    NetworkReachability expected;
  };
  const Case cases[] = {
      {1, NetworkReachability::ReachableViaLocalAreaNetwork},    // Wi-Fi
      {9, NetworkReachability::ReachableViaLocalAreaNetwork},    // Ethernet
      {0, NetworkReachability::ReachableViaCarrierDataNetwork},  // carrier data
      {7, NetworkReachability::NotReachable},                    // Bluetooth tethering: not the console's network
      {-1, NetworkReachability::NotReachable},                   // no active network
  };
  AndroidNetworkReachability reachability;
  for (const Case& c : cases) {
    SetNetworkType(c.type);
    EXPECT_EQ(reachability.Reachability(), c.expected) << c.type;
  }
  // An exception thrown by the service has to come out as an ordinary NotReachable.
  FailIn("getActiveNetworkInfo");
  EXPECT_EQ(reachability.Reachability(), NetworkReachability::NotReachable);
}

TEST_F(SystemTest, WifiSettingsAndWebAddressesOpenAsIntents) {
  AndroidWifiSettings wifi;
  AndroidExternalAddressOpener browser;
  wifi.Open();
  browser.Open("https://example.test/legal?lang=ja");
  browser.Open("javascript:alert(1)");  // refused before Java is asked
  // The whole journal is compared, so a third line for the refused address would fail here.
  EXPECT_EQ(Calls(),
            "startActivity:android.settings.WIFI_SETTINGS\n"
            "startActivity:android.intent.action.VIEW https://example.test/legal?lang=ja");
  FailIn("startActivity");
  wifi.Open();  // logged, nothing else
}

TEST_F(SystemTest, QuitFinishesTheActivityAndTheDeviceIsDescribedFromBuild) {
  AndroidAppQuit quit;
  quit.Quit();
  EXPECT_EQ(Calls(), "finish");
  AndroidDeviceInfo device;
  // The escapes are UTF-8 sequences of three bytes each, so this also checks that text outside
  // ASCII survives the way from Java to C++.
  EXPECT_EQ(device.DeviceModel(), "Pixel \xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88");
  EXPECT_EQ(device.OperatingSystem(), "Android 14");
  EXPECT_FALSE(device.AppVersion().empty());
}

TEST_F(SystemTest, TheAppKeepsItsFilesInTheActivitysFolders) {
  using platform::AppFolders;
  // Known values are set first so that an unfinished install shows. The cache folder must stay as
  // well, although the forced failure is in getFilesDir, so one failed lookup may not leave a new
  // folder beside an old one.
  AppFolders::SetPersistentDataPath("/kept/data");
  AppFolders::SetTemporaryCachePath("/kept/cache");
  FailIn("getFilesDir");
  EXPECT_FALSE(InstallAndroidAppFolders());
  EXPECT_EQ(AppFolders::PersistentDataPath(), "/kept/data") << "a failure leaves the folders as they were";
  EXPECT_EQ(AppFolders::TemporaryCachePath(), "/kept/cache");
  FailIn("");
  EXPECT_TRUE(InstallAndroidAppFolders());
  EXPECT_EQ(AppFolders::PersistentDataPath(), "/data/user/0/com.corvana.kinexa.phone/files");
  EXPECT_EQ(AppFolders::TemporaryCachePath(), "/data/user/0/com.corvana.kinexa.phone/cache");
  // The folders are static state shared by the process, and without the reset later tests would
  // see these paths.
  AppFolders::Reset();
}

}  // namespace
}  // namespace kx::testing
