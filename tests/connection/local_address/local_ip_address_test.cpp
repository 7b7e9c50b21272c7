/*
 * Checks how the device picks the local address it will use for pairing. Interface lists are
 * filtered down to private IPv4 addresses, then the address sharing the most leading octets with
 * the console is preferred, and the numerically lowest one is the fallback. Substitutes for the
 * system's interface list supply fixed addresses or throw, so both the separate static steps and
 * the whole path can be tested with known input. The last test uses the real system and therefore
 * asserts only what holds on any machine.
 */
#include "connection/local_address/local_ip_address.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/log/log.h"

namespace kx {
namespace {

// Returns the same list on every call, in the order given. That order matters, because ties
// between equally good addresses go to the first.
class FixedInterfaces : public INetworkInterfaces {
 public:
  explicit FixedInterfaces(std::vector<NetworkInterfaceInfo> interfaces) : interfaces_(std::move(interfaces)) {}
  std::vector<NetworkInterfaceInfo> GetAllNetworkInterfaces() override { return interfaces_; }

 private:
  std::vector<NetworkInterfaceInfo> interfaces_;
};

// Throws in place of listing anything, to show what a caller sees when the system's enumeration
// breaks down.
class FailingInterfaces : public INetworkInterfaces {
 public:
  std::vector<NetworkInterfaceInfo> GetAllNetworkInterfaces() override {
    throw std::runtime_error("interface went away");
  }
};

UnicastAddress V4(const char* text) { return {AddressFamily::IPv4, text}; }
UnicastAddress V6(const char* text) { return {AddressFamily::IPv6, text}; }

// Each address on an interface of its own.
FixedInterfaces OneInterfaceEach(const std::vector<std::string>& addresses) {
  // The names come from the size before each insertion, so they run if0, if1 and so on, and the
  // enumeration order equals the order of the addresses.
  std::vector<NetworkInterfaceInfo> interfaces;
  for (const std::string& a : addresses)
    interfaces.push_back({"if" + std::to_string(interfaces.size()), {V4(a.c_str())}});
  return FixedInterfaces(interfaces);
}

TEST(LocalIpAddressTest, PrivateRanges) {
  // The rows sit on both sides of the range edges: 172.16 to 172.31 is private while 172.15 and
  // 172.32 are not. Loopback and link-local addresses don't count as private, and text without
  // enough readable numbers gives false instead of an error.
  const std::pair<const char*, bool> cases[] = {
      {"10.0.0.5", true},        {"10.255.255.255", true}, {"172.15.0.1", false},   {"172.16.0.1", true},
      {"172.31.255.255", true},  {"172.32.0.1", false},    {"192.168.0.1", true},   {"192.169.0.1", false},
      {"11.0.0.1", false},       {"127.0.0.1", false},     {"169.254.10.1", false}, {"8.8.8.8", false},
      {"192..168.1.1", true},  // empty parts are dropped
      {"172", false},            {"", false},              {"abc.def", false},
  };
  for (const auto& [address, isPrivate] : cases)
    EXPECT_EQ(LocalIpAddress::IsPrivateIpAddress(address), isPrivate) << address;
}

TEST(LocalIpAddressTest, ListsPrivateIPv4InEnumerationOrderWithRepeats) {
  FixedInterfaces interfaces({
      {"lo", {V4("127.0.0.1"), V6("::1")}},
      {"wlan0", {V4("192.168.1.20"), V6("fe80::1"), V4("169.254.3.4"), V6("fd00::5")}},
      {"rmnet0", {V4("100.64.0.7"), V4("10.0.0.5")}},
      {"tun0", {V4("192.168.1.20"), V4("172.16.4.4")}},
      {"down0", {}},
  });
  LocalIpAddress local(interfaces);
  EXPECT_EQ(local.GetAllLocalIpAddressesFromNetworkInterface(),
            (std::vector<std::string>{"192.168.1.20", "10.0.0.5", "192.168.1.20", "172.16.4.4"}));
}

// One row for two checks: bestSubnet is the result of the subnet step alone, empty when no first
// octet matches, and chosen is the final result once the lowest address has stepped in for an
// empty one.
struct SelectionCase {
  std::vector<std::string> addresses;
  std::optional<std::string> console;
  std::optional<std::string> bestSubnet;
  std::string chosen;
};

TEST(LocalIpAddressTest, ChoosesTheBestSubnetMatchElseTheLowestAddress) {
  const SelectionCase cases[] = {
      // Only match from the first octet on.
      {{"192.168.1.20", "10.0.0.5"}, "192.168.1.7", "192.168.1.20", "192.168.1.20"},
      // Nothing matches the third octet: the first candidate of that pass.
      {{"192.168.1.20", "192.168.2.30"}, "192.168.3.7", "192.168.1.20", "192.168.1.20"},
      // Both match three octets: the first in order.
      {{"192.168.1.20", "192.168.1.30"}, "192.168.1.7", "192.168.1.20", "192.168.1.20"},
      // No first-octet match: the lowest address.
      {{"10.0.0.5", "192.168.1.20"}, "172.20.0.1", std::nullopt, "10.0.0.5"},
      // The second octet decides.
      {{"172.16.0.9", "172.20.0.1", "172.20.5.5"}, "172.16.9.9", "172.16.0.9", "172.16.0.9"},
      // No second-octet match: the first of those sharing the first octet.
      {{"10.1.0.1", "192.168.0.1", "10.2.0.1"}, "10.9.0.1", "10.1.0.1", "10.1.0.1"},
      // Without a console address, or with a short or empty one, the lowest.
      {{"192.168.1.20", "10.0.0.5"}, std::nullopt, std::nullopt, "10.0.0.5"},
      {{"192.168.1.20", "10.0.0.5"}, "", std::nullopt, "10.0.0.5"},
      {{"192.168.1.20", "10.0.0.5"}, "192.168", std::nullopt, "10.0.0.5"},
      // Unreadable console parts count as 0.
      {{"10.0.0.5", "10.0.1.5"}, "10.x.zz.1", "10.0.0.5", "10.0.0.5"},
      // Lowest compares numbers, not texts.
      {{"10.0.0.10", "10.0.0.9"}, std::nullopt, std::nullopt, "10.0.0.9"},
      {{"192.168.0.1", "172.31.0.1", "10.200.0.1"}, std::nullopt, std::nullopt, "10.200.0.1"},
  };
  for (const SelectionCase& c : cases) {
    // Calling front() needs a non-empty list, so a row must hold at least one address. The empty
    // list has a test of its own below.
    SCOPED_TRACE(c.console.value_or("(none)") + " / " + c.addresses.front());
    EXPECT_EQ(LocalIpAddress::GetLocalIPFromBestSubNetwork(c.addresses, c.console), c.bestSubnet);
    FixedInterfaces interfaces = OneInterfaceEach(c.addresses);
    // The whole path filters for private addresses first. The addresses in the table are all
    // private, so both checks work on the same candidates.
    EXPECT_EQ(LocalIpAddress(interfaces).GetLocalIpAddress(c.console), c.chosen);
  }
}

TEST(LocalIpAddressTest, LowestKeepsTheFirstTextOfRepeatedNumbers) {
  EXPECT_EQ(LocalIpAddress::GetLowestLocalIPAddress({"10.0.0.05", "192.168.1.1", "10.0.0.5"}), "10.0.0.05");
}

TEST(LocalIpAddressTest, NoPrivateAddressLogsAndGivesNothing) {
  FixedInterfaces interfaces({{"lo", {V4("127.0.0.1")}}, {"wlan0", {V4("169.254.1.1"), V6("fd00::1")}}});
  LocalIpAddress local(interfaces);
  log::LogCapture capture;
  EXPECT_TRUE(local.GetAllLocalIpAddressesFromNetworkInterface().empty());
  EXPECT_EQ(local.GetLocalIpAddress("192.168.1.7"), std::nullopt);
  // A count of one covers both calls above: finding no address is reported once, not again by each
  // step.
  EXPECT_EQ(capture.Count("Couldn't find any device local IP address, pairing will fail."), 1u);
  EXPECT_TRUE(capture.Has(log::Level::Error, "Couldn't find any device local IP address, pairing will fail."));

  // Cleared so that the entry looked for next can only come from the static call with an empty
  // list.
  capture.Clear();
  EXPECT_EQ(LocalIpAddress::GetLowestLocalIPAddress({}), std::nullopt);
  EXPECT_TRUE(capture.Has(log::Level::Error, "Couldn't find any device local IP address, pairing will fail."));
}

TEST(LocalIpAddressTest, EnumerationFailureReachesTheCaller) {
  FailingInterfaces interfaces;
  LocalIpAddress local(interfaces);
  // The exception passes through instead of turning into an empty result, so a caller can tell a
  // failed enumeration from a device without a private address.
  EXPECT_THROW(local.GetLocalIpAddress("192.168.1.7"), std::runtime_error);
  EXPECT_THROW(local.GetAllLocalIpAddressesFromNetworkInterface(), std::runtime_error);
}

TEST(SystemNetworkInterfacesTest, ListsReadableAddressesOfThisMachine) {
  SystemNetworkInterfaces system;
  std::vector<NetworkInterfaceInfo> interfaces = system.GetAllNetworkInterfaces();
  for (const NetworkInterfaceInfo& i : interfaces) {
    EXPECT_FALSE(i.name.empty());
    for (const UnicastAddress& a : i.unicastAddresses) {
      unsigned char buffer[16];
      int family = a.family == AddressFamily::IPv4 ? AF_INET : AF_INET6;
      // inet_pton returns 1 only for text that is a complete address of the given family, and
      // sixteen bytes hold either kind. With no interfaces at all, the loops simply check nothing.
      EXPECT_EQ(inet_pton(family, a.text.c_str(), buffer), 1) << a.text;
    }
  }
  // Whatever the machine has, the selection only ever offers private IPv4.
  LocalIpAddress local(system);
  for (const std::string& a : local.GetAllLocalIpAddressesFromNetworkInterface())
    EXPECT_TRUE(LocalIpAddress::IsPrivateIpAddress(a)) << a;
}

}  // namespace
}  // namespace kx
