// The phone's system facilities through the current activity: network
// reachability from its connectivity service, the Wi-Fi settings screen and
// web addresses as intents it starts, quitting by finishing it, and the
// device's model and system release from android.os.Build. A Java exception
// or a missing piece is logged and gives the facility's failure (no network,
// nothing opened, empty texts).
//
// Threading: frame thread only.
#pragma once

#include "platform/device/device_info.h"
#include "platform/device/network_reachability.h"
#include "platform/device/system_actions.h"

namespace kx::platform::android {

class AndroidNetworkReachability final : public INetworkReachability {
 public:
  NetworkReachability Reachability() const override;
};

class AndroidWifiSettings final : public IWifiSettings {
 public:
  void Open() override;
};

// Only http and https addresses are handed to the browser.
class AndroidExternalAddressOpener final : public IExternalAddressOpener {
 public:
  void Open(const std::string& address) override;
};

class AndroidAppQuit final : public IAppQuit {
 public:
  void Quit() override;
};

class AndroidDeviceInfo final : public IDeviceInfo {
 public:
  std::string DeviceModel() const override;
  std::string OperatingSystem() const override;
  std::string AppVersion() const override;
};

}  // namespace kx::platform::android
