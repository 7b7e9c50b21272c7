// links: kx_connection
// Any bytes as a console's pairing URL (it comes from a discovery answer or
// the controller service) through the network self-test's reading of its
// host and the subnet comparison. Nothing may crash; a host that comes out
// is a dotted IPv4 address inside the URL, and it always shares its own
// network, whatever the prefix length.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "connection/self_test/network_self_test.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int32_t prefix = static_cast<int32_t>(data[0]) - 40;  // also below 0 and above 32
  kx::ConsoleServer console;
  console.PairingUrl = std::string(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::optional<std::string> host = kx::NetworkSelfTest::ConsoleIpv4Host(console);
  const kx::UnicastAddress phone{kx::AddressFamily::IPv4, host.value_or(*console.PairingUrl), prefix};
  const bool same = kx::NetworkSelfTest::OnSameSubnet(phone, host.value_or(*console.PairingUrl));
  if (!host) return 0;
  if (console.PairingUrl->find(*host) == std::string::npos) std::abort();
  if (!same) std::abort();
  return 0;
}
