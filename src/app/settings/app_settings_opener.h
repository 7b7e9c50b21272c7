// AppSettingsOpener: opens the app's page in the phone's settings, through
// the address "app-settings:" that the platforms which have such a page
// understand (elsewhere the request is only reported).
#pragma once

namespace kx {

class AppSettingsOpener {
 public:
  static constexpr const char* kAddress = "app-settings:";
  static void OpenAppSettingsIOS();
};

}  // namespace kx
