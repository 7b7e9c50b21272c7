// links: kx_network
// Arbitrary datagrams through the conversion of discovery answers. Nothing
// may crash or throw out; a descriptor that comes out must have no trailing
// "/" on its URL and must read back the same from the JSON the relay would
// write for it.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "json/json.h"
#include "network/console/console_server.h"
#include "network/discovery/console_discovery_agent_custom_kx.h"
#include "platform/log/log.h"

using kx::ConsoleDiscoveryAgentCustomKX;
using kx::ConsoleServer;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kx::log::SetStderrEnabled(false);  // every datagram is logged
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view datagram(reinterpret_cast<const char*>(data), size);
  auto console = ConsoleDiscoveryAgentCustomKX::ConvertMessageToConsoleServer(datagram, "127.0.0.5");
  if (!console) return 0;
  if (console->PairingUrl && !console->PairingUrl->empty() && console->PairingUrl->back() == '/') std::abort();
  (void)console->ToString();
  std::string written = LightJSON::JSON::Stringify(console->ToJson());
  auto again = ConsoleDiscoveryAgentCustomKX::ConvertMessageToConsoleServer(written, "127.0.0.6");
  if (!again) return 0;  // a text the writer escaped may not survive UTF-8 checks
  if (again->Protocol != console->Protocol) std::abort();
  if (console->IsPairingCodeConsole()) {
    if (again->PairingCode != console->PairingCode) std::abort();
  } else if (console->TitleId) {
    if (again->PairingUrl != console->PairingUrl || again->TitleId != console->TitleId ||
        again->DisplayName != console->DisplayName || again->Platform != console->Platform) {
      std::abort();
    }
  }
  return 0;
}
