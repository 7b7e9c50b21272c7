/*
 * Fills the engine's facility slots in a single pass, beginning with the Java VM. Some slots get
 * an object at once, while others get a function or factory that runs when the engine asks for it.
 * The accelerometer range query stands apart from the installation and makes its own bridge for
 * each call.
 */
#include "platform/android/android_platform.h"

#include <memory>

#include "notifications/notifications_manager.h"
#include "notifications/toast.h"
#include "online/mobile_toolkit/crvmobile_toolkit.h"
#include "platform/android/android_accelerometer.h"
#include "platform/android/android_app_folders.h"
#include "platform/android/android_accelerometer_caps.h"
#include "platform/android/android_discovery_agent_plugin.h"
#include "platform/android/android_locale_info.h"
#include "platform/android/android_mobile_toolkit.h"
#include "platform/android/android_notifications_manager.h"
#include "platform/android/android_system.h"
#include "platform/android/android_toast.h"
#include "platform/android/android_touch_keyboard.h"
#include "platform/android/android_video_player.h"
#include "platform/android/android_vibration.h"
#include "platform/android/jni_support.h"
#include "platform/haptics/vibration.h"
#include "platform/locale/locale_info.h"
#include "platform/locale/time_zone.h"
#include "platform/sensors/accelerometer.h"
#include "platform/ui/widgets/touch_keyboard.h"
#include "platform/video/video_player_interface.h"

namespace kx::platform::android {

void InstallAndroidPlatform(JavaVM* vm, JNIEnv* env) {
  // The VM is set before anything else, so that whatever below needs Java finds it in place.
  SetJavaVm(vm, env);
  InstallAndroidAppFolders();
  SetLocaleInfo(std::make_shared<AndroidLocaleInfo>());
  SetTimeZoneProvider(&AndroidTimeZoneId);
  // The slots receive plain addresses, so these objects are function statics: they outlive this
  // call, and running it again would hand over the same objects.
  static AndroidVibration vibration;
  Vibration::Install(&vibration);
  InstallDiscoveryAgentPluginHost();
  static AndroidNetworkReachability network;
  static AndroidWifiSettings wifi;
  static AndroidExternalAddressOpener opener;
  static AndroidAppQuit quit;
  static AndroidDeviceInfo device;
  NetworkReachabilityFacility::Install(&network);
  WifiSettingsFacility::Install(&wifi);
  ExternalAddressFacility::Install(&opener);
  AppQuitFacility::Install(&quit);
  DeviceInfoFacility::Install(&device);
  // Made on first use; a failure propagates to that use, and the next one
  // tries again.
  CrvmobileToolkit::SetPluginFactory([] { return std::make_shared<AndroidMobileToolkit>(); });
  // Unlike the toolkit, this constructor does not throw when its plug-in is missing; the caller
  // gets a manager whose operations fail quietly. Each run of the factory makes a new manager
  // owned by the caller.
  push::NotificationsManager::SetImplementationFactory(
      [] { return std::make_unique<NotificationsManagerAndroid>(); });
  Toast::InstallPresenter(&ShowAndroidToast);
  static AndroidTouchKeyboard keyboard;
  ui::TouchKeyboard::Install(&keyboard);
  // This object is constructed right here, during installation, whereas the video player's factory
  // on the next line makes a new player per call.
  SetAccelerometer(std::make_shared<AndroidAccelerometer>());
  video::VideoPlayerFactorySlot::Install([] { return std::make_unique<AndroidVideoPlayer>(); });
}

float AndroidAccelerometerMaxRange() {
  AndroidAccelerometerCapsBridge bridge;
  return QueryAccelerometerMaxRange(&bridge);
}

}  // namespace kx::platform::android
