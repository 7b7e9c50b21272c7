// How the phone reaches a network right now: through a local area network
// (Wi-Fi or wired), through carrier data only, or not at all. Pairing needs
// the local network; the usage statistics report the kind.
//
// Implementations: DesktopNetworkReachability (a desktop sits on its local
// network), SimulatedNetworkReachability (a fixed answer that tests and the
// --network option choose). While none is installed, the answer is the
// desktop's.
//
// Threading: frame thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/device/facility.h"

namespace kx::platform {

enum class NetworkReachability : int32_t {
  NotReachable = 0,
  ReachableViaCarrierDataNetwork = 1,
  ReachableViaLocalAreaNetwork = 2,
};

const char* NetworkReachabilityName(NetworkReachability reachability);
// "lan", "mobile" or "none" (the --network option's words); none otherwise.
std::optional<NetworkReachability> ParseNetworkReachability(std::string_view word);

class INetworkReachability {
 public:
  virtual ~INetworkReachability() = default;
  virtual NetworkReachability Reachability() const = 0;
};

using NetworkReachabilityFacility = Facility<INetworkReachability>;

// The installed implementation's answer, or the local network.
NetworkReachability CurrentNetworkReachability();

class DesktopNetworkReachability final : public INetworkReachability {
 public:
  NetworkReachability Reachability() const override { return NetworkReachability::ReachableViaLocalAreaNetwork; }
};

class SimulatedNetworkReachability final : public INetworkReachability {
 public:
  explicit SimulatedNetworkReachability(NetworkReachability value = NetworkReachability::ReachableViaLocalAreaNetwork)
      : value_(value) {}
  NetworkReachability Reachability() const override { return value_; }
  void Set(NetworkReachability value) { value_ = value; }

 private:
  NetworkReachability value_;
};

}  // namespace kx::platform
