// The phone's network interfaces and their unicast addresses, in the order
// the operating system lists them. Behind an interface so that tests can
// supply fixed lists.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kx {

enum class AddressFamily : int32_t { IPv4 = 0, IPv6 = 1 };

struct UnicastAddress {
  AddressFamily family = AddressFamily::IPv4;
  std::string text;  // dotted decimal for IPv4
  // Leading one bits of the network mask; -1 when the system gave none.
  int32_t prefixLength = -1;
};

struct NetworkInterfaceInfo {
  std::string name;
  std::vector<UnicastAddress> unicastAddresses;
};

class INetworkInterfaces {
 public:
  virtual ~INetworkInterfaces() = default;
  // Every interface, whatever its kind or state. Throws when the system
  // cannot list them.
  virtual std::vector<NetworkInterfaceInfo> GetAllNetworkInterfaces() = 0;
};

// The interfaces of this machine (getifaddrs).
class SystemNetworkInterfaces : public INetworkInterfaces {
 public:
  std::vector<NetworkInterfaceInfo> GetAllNetworkInterfaces() override;
};

}  // namespace kx
