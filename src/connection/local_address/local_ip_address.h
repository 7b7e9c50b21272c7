// The phone's own private IPv4 addresses, and the choice of the one address
// a console on the local network can most likely reach, for punch pairing.
// Keeps no state between calls.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "connection/local_address/network_interfaces.h"

namespace kx {

class LocalIpAddress {
 public:
  explicit LocalIpAddress(INetworkInterfaces& interfaces) : interfaces_(interfaces) {}

  // Every unicast address of every interface that passes IsValidIpAddress,
  // in enumeration order, duplicates kept. A failure to enumerate is thrown.
  std::vector<std::string> GetAllLocalIpAddressesFromNetworkInterface();

  // IPv4, not loopback, and private.
  static bool IsValidIpAddress(const UnicastAddress& ip);
  // 10.0.0.0/8, 172.16.0.0/12 or 192.168.0.0/16, from the dotted text.
  static bool IsPrivateIpAddress(std::string_view ip);

  // The one address to send: the best subnet match with the console when
  // there is one, else the lowest address. No value (and an error line)
  // when the phone has no private address.
  std::optional<std::string> GetLocalIpAddress(const std::optional<std::string>& optionalConsoleIpAddress);

  // The address sharing the most leading octets (of the first three) with
  // the console's; no value when the console's address is missing or
  // shorter than three parts, or when no address shares its first octet.
  static std::optional<std::string> GetLocalIPFromBestSubNetwork(
      const std::vector<std::string>& addressList, const std::optional<std::string>& optionalConsoleIpAddress);

  // The numerically lowest address (10.x before 172.16-31.x before 192.168.x).
  static std::optional<std::string> GetLowestLocalIPAddress(const std::vector<std::string>& addressList);

  static constexpr const char* kNoAddressError = "Couldn't find any device local IP address, pairing will fail.";

 private:
  INetworkInterfaces& interfaces_;
};

}  // namespace kx
