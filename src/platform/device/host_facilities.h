// The set of phone facilities one host installs at start and removes when
// it goes: the desktop window's (local network unless --network says
// otherwise, links opened in the browser with --open-links, the machine's
// details) or the headless run's (the same requests, reported only, fixed
// device details).
//
// Owned by the host's run; frame thread only. Nested sets restore what was
// installed before them.
#pragma once

#include <optional>

#include "platform/device/device_info.h"
#include "platform/device/facility.h"
#include "platform/device/network_reachability.h"
#include "platform/device/system_actions.h"

namespace kx::platform {

struct HostFacilitySettings {
  bool headless = false;
  // --network: the reachability to simulate; none: the host's own.
  std::optional<NetworkReachability> network;
  // --open-links: external addresses reach the desktop's browser.
  bool openLinks = false;
};

class HostFacilities {
 public:
  explicit HostFacilities(const HostFacilitySettings& settings);
  HostFacilities(const HostFacilities&) = delete;
  HostFacilities& operator=(const HostFacilities&) = delete;

  // Tests change the simulated network while the app runs.
  SimulatedNetworkReachability& network() { return simulated_; }

 private:
  DesktopNetworkReachability desktopNetwork_;
  SimulatedNetworkReachability simulated_;
  ReportingWifiSettings wifi_;
  BrowserAddressOpener opener_;
  EngineQuit quit_;
  DesktopDeviceInfo desktopInfo_;
  HeadlessDeviceInfo headlessInfo_;

  ScopedFacility<INetworkReachability> networkSlot_;
  ScopedFacility<IWifiSettings> wifiSlot_;
  ScopedFacility<IExternalAddressOpener> openerSlot_;
  ScopedFacility<IAppQuit> quitSlot_;
  ScopedFacility<IDeviceInfo> infoSlot_;
};

}  // namespace kx::platform
