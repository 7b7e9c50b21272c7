/*
 * Checks how device services are looked up through process-wide slots, and what callers get while
 * a slot is empty. A scoped object or a HostFacilities fills the slots for its lifetime and
 * empties them again when it goes, and free functions such as CurrentNetworkReachability ask
 * whatever is installed at that moment. The tests share these slots, so each has to leave them
 * empty for the next. The parsing of option words and the filter for web addresses are checked on
 * their own, without a slot.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/device/device_info.h"
#include "platform/device/host_facilities.h"
#include "platform/device/network_reachability.h"
#include "platform/device/system_actions.h"
#include "platform/device/system_requests.h"

namespace kx::platform {
namespace {

TEST(NetworkReachabilityTest, OptionWordsAndFallback) {
  EXPECT_EQ(ParseNetworkReachability("lan"), NetworkReachability::ReachableViaLocalAreaNetwork);
  EXPECT_EQ(ParseNetworkReachability("mobile"), NetworkReachability::ReachableViaCarrierDataNetwork);
  EXPECT_EQ(ParseNetworkReachability("none"), NetworkReachability::NotReachable);
  EXPECT_EQ(ParseNetworkReachability("wifi"), std::nullopt);
  EXPECT_EQ(ParseNetworkReachability(""), std::nullopt);

  // The fallback can be seen only while nothing is installed, so a slot left filled by another
  // test stops this one here. With no facility the app assumes a local network.
  ASSERT_EQ(NetworkReachabilityFacility::Current(), nullptr);
  EXPECT_EQ(CurrentNetworkReachability(), NetworkReachability::ReachableViaLocalAreaNetwork);
  SimulatedNetworkReachability none(NetworkReachability::NotReachable);
  {
    // The slot is given a pointer, so the simulated object is declared outside this block and
    // outlives it. A later Set shows in the next query without installing it again.
    ScopedFacility<INetworkReachability> slot(&none);
    EXPECT_EQ(CurrentNetworkReachability(), NetworkReachability::NotReachable);
    none.Set(NetworkReachability::ReachableViaCarrierDataNetwork);
    EXPECT_EQ(CurrentNetworkReachability(), NetworkReachability::ReachableViaCarrierDataNetwork);
  }
  EXPECT_EQ(NetworkReachabilityFacility::Current(), nullptr);
}

TEST(BrowserAddressOpenerTest, OnlyWebAddressesReachTheBrowser) {
  struct Case {
    const char* address;
    bool web;
  };
  // A web scheme alone is not enough: the host may not be empty, and a space or line break refuses
  // an address whose start is fine.
  const Case cases[] = {
      {"https://store.example/?ap=kxmca", true},
      {"http://127.0.0.1:8080/legal", true},
      {"https://", false},
      {"https:///path", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"--help", false},
      {"https://host/a b", false},
      {"https://host/\nrm", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(BrowserAddressOpener::IsWebAddress(c.address), c.web) << c.address;
}

TEST(HostFacilitiesTest, HeadlessReportsRequestsAndRestoresOnExit) {
  std::vector<SystemRequest> seen;
  Subscription subscription = SystemRequests::OnRequest().Subscribe([&](const SystemRequest& r) { seen.push_back(r); });
  {
    HostFacilitySettings settings;
    settings.headless = true;
    settings.network = NetworkReachability::NotReachable;
    // The inner block ends the host's life before the checks on the slots below. The subscription
    // lies outside it and stays active throughout.
    HostFacilities host(settings);
    EXPECT_EQ(CurrentNetworkReachability(), NetworkReachability::NotReachable);
    host.network().Set(NetworkReachability::ReachableViaLocalAreaNetwork);
    EXPECT_EQ(CurrentNetworkReachability(), NetworkReachability::ReachableViaLocalAreaNetwork);
    EXPECT_EQ(CurrentDeviceInfo().DeviceModel(), "Headless");
    EXPECT_FALSE(CurrentDeviceInfo().AppVersion().empty());

    OpenWifiSettings();
    OpenExternalAddress("https://store.example/?ap=kxmca");
    QuitApplication();  // no engine: reported only
  }
  // Three entries for three actions: reading the network or the device info is not reported as a
  // request. The ASSERT also guards the indexing that follows.
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].kind, "OpenWifiSettings");
  EXPECT_EQ(seen[1].kind, "OpenExternalAddress");
  EXPECT_EQ(seen[1].detail, "https://store.example/?ap=kxmca");
  EXPECT_EQ(seen[2].kind, "Quit");
  EXPECT_EQ(NetworkReachabilityFacility::Current(), nullptr);
  EXPECT_EQ(DeviceInfoFacility::Current(), nullptr);
  EXPECT_EQ(AppQuitFacility::Current(), nullptr);
}

TEST(HostFacilitiesTest, DesktopReportsTheMachine) {
  HostFacilities host(HostFacilitySettings{});
  EXPECT_EQ(CurrentNetworkReachability(), NetworkReachability::ReachableViaLocalAreaNetwork);
  // Searching backwards from position 0 can match only at the start, so this is a test for the
  // prefix.
  EXPECT_EQ(CurrentDeviceInfo().DeviceModel().rfind("Desktop", 0), 0u);
  EXPECT_FALSE(CurrentDeviceInfo().OperatingSystem().empty());
}

}  // namespace
}  // namespace kx::platform
