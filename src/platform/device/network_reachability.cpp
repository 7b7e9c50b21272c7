/*
 * Converts reachability values to and from text and answers the current one from the installed
 * facility, or with the local network when the slot is empty.
 */
#include "platform/device/network_reachability.h"

namespace kx::platform {

const char* NetworkReachabilityName(NetworkReachability reachability) {
  switch (reachability) {
    case NetworkReachability::NotReachable:
      return "NotReachable";
    case NetworkReachability::ReachableViaCarrierDataNetwork:
      return "ReachableViaCarrierDataNetwork";
    case NetworkReachability::ReachableViaLocalAreaNetwork:
      return "ReachableViaLocalAreaNetwork";
  }
  // Reached by a number cast to the enum that matches none of its values.
  return "";
}

// The match is exact and case-sensitive: "LAN" gives nullopt, which is distinct from "none", a
// valid word meaning NotReachable.
std::optional<NetworkReachability> ParseNetworkReachability(std::string_view word) {
  if (word == "lan") return NetworkReachability::ReachableViaLocalAreaNetwork;
  if (word == "mobile") return NetworkReachability::ReachableViaCarrierDataNetwork;
  if (word == "none") return NetworkReachability::NotReachable;
  return std::nullopt;
}

NetworkReachability CurrentNetworkReachability() {
  const INetworkReachability* current = NetworkReachabilityFacility::Current();
  return current ? current->Reachability() : NetworkReachability::ReachableViaLocalAreaNetwork;
}

}  // namespace kx::platform
