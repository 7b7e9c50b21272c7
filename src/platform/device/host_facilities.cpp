/*
 * Constructs the host's facilities and installs them through scoped slots, which put the former
 * ones back on destruction.
 */
#include "platform/device/host_facilities.h"

namespace kx::platform {

// The slots are declared after the objects they point to, so they are destroyed first and no slot
// is left pointing at a dead object. Headless without a chosen network simulates the local one.
HostFacilities::HostFacilities(const HostFacilitySettings& settings)
    : simulated_(settings.network.value_or(NetworkReachability::ReachableViaLocalAreaNetwork)),
      opener_(settings.openLinks),
      networkSlot_(settings.network || settings.headless ? static_cast<INetworkReachability*>(&simulated_)
                                                         : &desktopNetwork_),
      wifiSlot_(&wifi_),
      openerSlot_(&opener_),
      quitSlot_(&quit_),
      infoSlot_(settings.headless ? static_cast<IDeviceInfo*>(&headlessInfo_) : &desktopInfo_) {}

}  // namespace kx::platform
