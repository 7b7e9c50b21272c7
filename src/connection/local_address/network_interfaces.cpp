/*
 * Lists the machine's interfaces with getifaddrs and turns its flat list into one record per
 * interface name. IPv4 and IPv6 addresses are converted to text, and entries of other families add
 * only the interface itself.
 */
#include "connection/local_address/network_interfaces.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <bit>
#include <cerrno>
#include <memory>
#include <system_error>

namespace kx {

std::vector<NetworkInterfaceInfo> SystemNetworkInterfaces::GetAllNetworkInterfaces() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) throw std::system_error(errno, std::generic_category(), "getifaddrs");
  // Frees the system's list on every way out, including an exception while the records are built.
  std::unique_ptr<ifaddrs, decltype(&freeifaddrs)> owner(list, &freeifaddrs);

  // getifaddrs gives one entry per (interface, address); gather them per
  // interface in first-seen order, as the interface list is ordered.
  std::vector<NetworkInterfaceInfo> interfaces;
  for (ifaddrs* entry = list; entry; entry = entry->ifa_next) {
    std::string name = entry->ifa_name ? entry->ifa_name : "";
    NetworkInterfaceInfo* info = nullptr;
    for (auto& known : interfaces)
      if (known.name == name) info = &known;
    // The pointer into the vector is good only until the next insertion, so it is looked up afresh
    // for each entry.
    if (!info) info = &interfaces.emplace_back(NetworkInterfaceInfo{name, {}});

    // An interface without an address stays listed, with no addresses.
    if (!entry->ifa_addr) continue;
    char text[INET6_ADDRSTRLEN] = {};
    if (entry->ifa_addr->sa_family == AF_INET) {
      const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
      int32_t prefix = -1;
      if (entry->ifa_netmask && entry->ifa_netmask->sa_family == AF_INET) {
        const auto* mask = reinterpret_cast<const sockaddr_in*>(entry->ifa_netmask);
        prefix = std::popcount(static_cast<uint32_t>(ntohl(mask->sin_addr.s_addr)));
      }
      if (inet_ntop(AF_INET, &address->sin_addr, text, sizeof text))
        info->unicastAddresses.push_back({AddressFamily::IPv4, text, prefix});
    } else if (entry->ifa_addr->sa_family == AF_INET6) {
      const auto* address = reinterpret_cast<const sockaddr_in6*>(entry->ifa_addr);
      // No mask is read here, so prefixLength keeps its default of -1.
      if (inet_ntop(AF_INET6, &address->sin6_addr, text, sizeof text))
        info->unicastAddresses.push_back({AddressFamily::IPv6, text});
    }
  }
  return interfaces;
}

}  // namespace kx
